/*
 * A look-and-feel change is the one route by which the fill colour is refreshed after
 * construction: setAlternateColour sends one, and lookAndFeelChanged then picks the colour again.
 */
#include "ui/look/RotaryDial.h"

#include "ui/look/ThemeColours.h"

RotaryDial::RotaryDial() : juce::Slider (juce::Slider::Rotary, juce::Slider::TextBoxBelow)
{
    setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, textBoxHeight);
    sendLookAndFeelChange();
    applyFillColour();
}

void RotaryDial::setAlternateColour (bool shouldUseAlternate)
{
    alternateColour = shouldUseAlternate;
    sendLookAndFeelChange();
}

void RotaryDial::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    applyFillColour();
}

void RotaryDial::applyFillColour()
{
    // The leading colons matter: juce::Slider has a ColourIds of its own, which would otherwise be
    // found first.
    setColour (juce::Slider::rotarySliderFillColourId,
               getColourForId (alternateColour ? ::ColourIds::success : ::ColourIds::accent));
}
