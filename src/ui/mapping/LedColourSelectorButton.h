#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button that shows a colour: filled wholly with its TextButton::buttonColourId colour. */
class LedColourSelectorButton : public juce::Button
{
public:
    LedColourSelectorButton() : juce::Button ("LedColourSelectorButton") {}

    void paintButton (juce::Graphics& g, bool, bool) override
    {
        g.fillAll (findColour (juce::TextButton::buttonColourId));
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedColourSelectorButton)
};
