#include "ui/look/ColourPalette.h"

#include "ui/look/ThemeColours.h"

ColourPalette::ColourPalette()
{
    for (int hue = 0; hue < numPaletteHues; ++hue)
        colours.add (toColour (getPaletteSwatchColour (hue)));

    for (auto colour : colours)
    {
        auto* swatch = swatches.add (new Swatch (*this));
        swatch->setColour (colour);
        addAndMakeVisible (swatch);
    }

    // Room for five rows: the menu keeps a palette's height whatever the number of swatches.
    constexpr int rows = 5;
    setSize (2 * margin + (columns - 1) * gap + columns * swatchSize,
             2 * margin + rows * swatchSize + (rows - 1) * gap);
}

ColourPalette::~ColourPalette()
{
    swatches.clear();
    colours.clear();
}

void ColourPalette::addToMenu (juce::PopupMenu& menu, int itemId, const juce::String& name)
{
    menu.addCustomItem (itemId, *this, getWidth(), getHeight(), true, nullptr, name);
}

void ColourPalette::resized()
{
    // The rows start at the top edge: the menu item around the palette gives it its top margin.
    for (int i = 0; i < swatches.size(); ++i)
        swatches[i]->setBounds ((gap + swatchSize) * (i % columns) + margin, (gap + swatchSize) * (i / columns),
                                swatchSize, swatchSize);
}

ColourPalette::Swatch::Swatch (ColourPalette& owner) : palette (owner) {}

void ColourPalette::Swatch::setColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void ColourPalette::Swatch::setHovered (bool shouldBeHovered)
{
    hovered = shouldBeHovered;
    repaint();
}

void ColourPalette::Swatch::mouseEnter (const juce::MouseEvent&) { setHovered (true); }
void ColourPalette::Swatch::mouseMove (const juce::MouseEvent&) { setHovered (true); }
void ColourPalette::Swatch::mouseExit (const juce::MouseEvent&) { setHovered (false); }

// The menu around the palette completes its item on the click by itself.
void ColourPalette::Swatch::mouseDown (const juce::MouseEvent&) { palette.selectedColour = colour; }

void ColourPalette::Swatch::paint (juce::Graphics& g)
{
    g.setColour (colour);

    if (! hovered)
    {
        g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                (float) juce::jmax (0, getHeight() - 2), 1.0f);
        return;
    }

    g.fillRoundedRectangle (getLocalBounds().toFloat(), 1.0f);
    g.setColour (juce::Colours::white);
    g.drawRect (getLocalBounds(), 1);
}
