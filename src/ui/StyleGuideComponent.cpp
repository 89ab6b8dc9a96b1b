/*
 * Paints the palette as swatches of a fixed size, which do not stretch with the component.
 */
#include "ui/StyleGuideComponent.h"

#include "ui/look/ThemeColours.h"

void StyleGuideComponent::paint (juce::Graphics& g)
{
    g.fillAll (getThemedColour (27, 33));

    auto area = getLocalBounds().reduced (margin);

    // Ten swatches and twenty rows with their gaps need 490 by 790 pixels inside the margin; a
    // smaller area cuts off the last ones.
    for (int hue = 0; hue < numHues; ++hue)
    {
        auto row = area.removeFromTop (rowHeight);

        for (auto shade : shades)
        {
            g.setColour (toColour (getPaletteColour (hue, shade)));
            g.fillRect (row.removeFromLeft (swatchWidth));
            row.removeFromLeft (gap);
        }

        area.removeFromTop (gap);
    }
}
