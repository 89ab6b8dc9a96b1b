/*
 * Paints a hand's place as a dot in a view from above, with a height bar over it. The three
 * setters only store a number. A new position therefore shows at the next repaint, which the
 * caller has to ask for.
 */
#include "ui/devices/leapmotion/HandPositionPanel.h"

#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

HandPositionPanel::HandPositionPanel() : InspectorPanelComponent ("Hand Position")
{
    setTooltip (Tooltips::getTooltip (61));
}

void HandPositionPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    const auto area = contentArea.reduced (5);
    const auto x = area.getX(), y = area.getY(), width = area.getWidth(), areaHeight = area.getHeight();
    const auto side = juce::jmin (width, areaHeight);
    const auto topViewTop = y + areaHeight - side;

    // Seen from above: front at the top, left at the left.
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (
        juce::Rectangle<int> (x + 3, topViewTop + 3, juce::jmax (0, width - 6), juce::jmax (0, side - 6)).toFloat(),
        2.0f);

    // The dot's centre travels the inner size less its 8 pixel diameter, so 0 and 1 touch the
    // edges from inside: at a width of 90, travelX is 76 and the centre runs from x + 7 to x + 83.
    const auto travelX = (float) juce::jmax (width - 6 - 8, 0);
    const auto travelY = (float) juce::jmax (side - 6 - 8, 0);
    const auto centreX = (float) (x + 3 + 4) + leftToRight * travelX;
    const auto centreY = (float) (topViewTop + 3 + 4) + (1.0f - frontToBack) * travelY;
    g.setColour (getColourForId (ColourIds::accent));
    g.fillEllipse (centreX - 4.0f, centreY - 4.0f, 8.0f, 8.0f);

    // The height, in the column above.
    const auto columnHeight = areaHeight - side;
    const auto gap = juce::jmin (columnHeight, 5);
    const juce::Rectangle<float> bar ((float) (x + 4), (float) (y + gap + 3), (float) juce::jmax (width - 8, 0),
                                      (float) juce::jmax (columnHeight - gap - 6, 0));
    g.setColour (juce::Colours::black);
    g.fillRect (bar);

    // A height of 1 fills the bar; jmin stops a negative height from putting the fill's top below
    // its bottom.
    const auto fillTop = juce::jmin ((1.0f - height) * bar.getHeight(), bar.getHeight());
    g.setColour (getColourForId (ColourIds::accent));
    g.fillRect (
        juce::Rectangle<float>::leftTopRightBottom (bar.getX(), bar.getY() + fillTop, bar.getRight(), bar.getBottom()));
}
