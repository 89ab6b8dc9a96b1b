#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OndoGloveFirmwareUpdater;

namespace FirmwareScreens
{
/**
    The firmware wizard's last page: a face and the reason when the update
    failed, with "Try Again" back to the first page; a seal when it
    succeeded, with "Close".
*/
class ResultComponent final : public juce::Component
{
public:
    explicit ResultComponent (OndoGloveFirmwareUpdater& wizard);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The wizard tells the page when it is shown: the button then says what it does for this result. */
    void handleCommandMessage (int commandId) override;

    juce::TextButton& getButton() noexcept { return button; }

private:
    void buttonClicked();

    OndoGloveFirmwareUpdater& wizard;
    const juce::String& resultText;
    juce::TextButton button;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResultComponent)
};
} // namespace FirmwareScreens
