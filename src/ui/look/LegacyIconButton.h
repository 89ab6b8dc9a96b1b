#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The older icon button: a vector path filled in one colour on a plain
    background, clicked as soon as the mouse goes down. A pressed button draws
    its icon a little smaller.
*/
class LegacyIconButton : public juce::Button
{
public:
    LegacyIconButton();

    /** Keeps a copy of the path; border is the space left free on every side. */
    void setIcon (const juce::Path& path, int border);

    /** Draws the icon white at rest, in onColour while toggled on and in overColour while hovered. */
    void setColours (juce::Colour onColour, juce::Colour overColour);

    void setTransparentBackground();

    /** Where the icon is fitted: the bounds less the border, shrunk while pressed. */
    juce::Rectangle<int> getIconArea (bool pressed) const;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Path icon;
    int border = 0;
    bool transparentBackground = false;
    juce::Colour normalColour { juce::Colours::black }, onColour { juce::Colours::black },
        overColour { juce::Colours::black };
    bool useOnColour = false, useOverColour = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LegacyIconButton)
};
