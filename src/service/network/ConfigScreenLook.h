#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/*
    What the network set-up pages share of the look: their text colours, a
    caption that keeps its colour pair across theme changes, the text boxes'
    look and the centred column they stack their controls in.
*/
namespace ConfigScreens
{
/** The pages' text colour: 41 in the light theme, 20 in the dark. */
juce::Colour getTextColour();

/** The colour of a text box's placeholder: 23 in the light theme, 38 in the dark. */
juce::Colour getPlaceholderColour();

/** A caption in a font of its own and, when given, a colour id pair of its own, read again on theme changes. */
class PageLabel final : public PanelLabel
{
public:
    PageLabel (const juce::String& text, float fontSize, bool bold,
               juce::Justification justification = juce::Justification::centred);

    /** Draws the text in these colour ids from now on instead of the panel caption grey. */
    void setColourIds (int lightId, int darkId);

    void lookAndFeelChanged() override;

private:
    int lightColourId = -1, darkColourId = -1;
};

/** A text box with a transparent background, in the text colour, optionally outlined in it. */
void styleTextBox (juce::TextEditor& box, const juce::Font& font, bool outlined);

/** One control of a column: its size and the gaps above and below it. */
struct ColumnItem
{
    juce::Component* component;
    int width, height, gapAbove = 0, gapBelow = 0;
};

/** Stacks the visible controls top to bottom, centred in both directions in area. */
void layOutColumn (juce::Rectangle<int> area, std::initializer_list<ColumnItem> items);
} // namespace ConfigScreens
