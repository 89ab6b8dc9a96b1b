#pragma once

#include "core/MessageThreadMailbox.h"
#include "outputs/OutputDevice.h"

/**
    The global-mute output: switches the application-wide global mute on for a
    value above 0 and off otherwise. It is itself never silenced by the global
    mute, so the same gesture can switch it off again.
*/
class GlobalMuteOutputDevice final : public OutputDevice
{
public:
    GlobalMuteOutputDevice (const juce::ValueTree& node, const EngineFlags& flags);

    void refreshFromTree() override { bindMuteAndSolo(); }

    /** Hands the change of the project's GlobalMute to the message thread. Device thread. */
    void sendValueToOutput (float value) override;

    bool ignoresGlobalMute() const override { return true; }

private:
    MessageThreadMailbox<bool, 16> changes;
};
