#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/** The firmware wizard's last page: a face and the reason when the update failed, a seal when it succeeded. */
class ResultComponent final : public juce::Component
{
public:
    explicit ResultComponent (OndoGloveFirmwareUpdater& wizard);

    void paint (juce::Graphics&) override;

private:
    OndoGloveFirmwareUpdater& wizard;
    const juce::String& resultText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultComponent)
};
} // namespace FirmwareScreens
