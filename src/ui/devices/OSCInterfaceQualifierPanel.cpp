/*
 * Draws a caption and, below it, a lamp coloured by the state last set.
 */
#include "ui/devices/OSCInterfaceQualifierPanel.h"

#include "ui/look/ThemeColours.h"

void OSCInterfaceQualifierPanel::setState (bool isOn)
{
    if (state == isOn)
        return;

    state = isOn;
    repaint();
}

void OSCInterfaceQualifierPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    auto area = juce::Rectangle<int> (contentArea.getX() + 70, contentArea.getY() + 10,
                                      juce::jmax (0, contentArea.getWidth() - 140),
                                      juce::jmax (0, contentArea.getHeight() - 20));

    g.setColour (juce::Colours::white);
    g.drawFittedText ("State", area.removeFromTop (20), juce::Justification::centred, 1, 1.0f);
    area.removeFromTop (20);

    g.setColour (state ? getColourForId (ColourIds::accent) : juce::Colour (128, 128, 128));
    // In a content area of 250 by 200, 110 by 140 is left below the caption, so the lamp is a
    // circle 110 across; a height below the width flattens it.
    g.fillEllipse (area.withHeight (juce::jmin (area.getHeight(), area.getWidth())).toFloat());
}
