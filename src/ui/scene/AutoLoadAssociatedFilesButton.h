#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The arrangement manager's switch for whether an arrangement's associated
    files open by themselves in perform mode: a round lamp, amber when on.
    Its toggle state is the arrangement's AutoLoadAssociatedFiles, written
    without undo.
*/
class AutoLoadAssociatedFilesButton : public juce::Button
{
public:
    explicit AutoLoadAssociatedFilesButton (juce::ValueTree arrangement);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::ValueTree arrangement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoLoadAssociatedFilesButton)
};
