#pragma once

#include "core/Engine.h"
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
    /** Mutes the project the engine's devices are bound to. */
    GlobalMuteOutputDevice (const juce::ValueTree& node, Engine& engine);

    void refreshFromTree() override { bindMuteAndSolo(); }

    /** Hands the change of the project's GlobalMute to the message thread. Device thread. */
    void sendValueToOutput (float value) override;

    bool ignoresGlobalMute() const override { return true; }

    /** Sets GlobalMute on the project the engine's devices are bound to, if any. Message thread. */
    static void setGlobalMute (Engine& engine, bool mute);

private:
    MessageThreadMailbox<bool, 16> changes;
};
