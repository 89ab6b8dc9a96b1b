/*
 * Keeps the window's title as the component's name and paints it back on a panel, with a centred
 * sentence of at most three lines.
 */
#include "ui/ToolWindowPlaceholder.h"

#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

ToolWindowPlaceholder::ToolWindowPlaceholder (const juce::String& title) : juce::Component (title)
{
    setSize (defaultWidth, defaultHeight);
}

void ToolWindowPlaceholder::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, getName(), {});

    g.setColour (getThemedColour (ColourIds::black, ColourIds::white));
    g.setFont (juce::Font (12.0f));
    g.drawFittedText (notAvailableText, area.reduced (20), juce::Justification::centred, 3);
}
