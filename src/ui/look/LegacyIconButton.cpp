/*
 * Paints a button as a flat background with one path scaled into it. The setters store what
 * paintButton later reads and ask for a repaint. Toggle state picks the background and the base
 * icon colour, and hover may then replace the icon colour.
 */
#include "ui/look/LegacyIconButton.h"

#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

LegacyIconButton::LegacyIconButton() : juce::Button ("IconButton")
{
    setColour (juce::TextButton::buttonColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonOnColourId, getColourForId (ColourIds::accent));
    setTriggeredOnMouseDown (true);
}

void LegacyIconButton::setIcon (const juce::Path& path, int newBorder)
{
    icon = path;
    border = newBorder;
    repaint();
}

void LegacyIconButton::setColours (juce::Colour newOnColour, juce::Colour newOverColour)
{
    normalColour = juce::Colours::white;
    onColour = newOnColour;
    overColour = newOverColour;
    // Until this runs, the icon is black even when toggled on, and hover brightens that base
    // colour instead.
    useOnColour = useOverColour = true;
    repaint();
}

void LegacyIconButton::setTransparentBackground()
{
    transparentBackground = true;
    repaint();
}

juce::Rectangle<int> LegacyIconButton::getIconArea (bool pressed) const
{
    // A border wider than half the button would give a negative size; it becomes 0, and
    // paintButton then draws no icon.
    const auto inset = [] (int size) { return size < 1 ? 0 : size; };
    juce::Rectangle<int> area (border, border, inset (getWidth() - 2 * border), inset (getHeight() - 2 * border));

    if (pressed)
    {
        // The factor is negative, so subtracting t moves the edge inwards: a width of 60 gives t =
        // -2, x moves right by 2 and the width becomes 56. The cast truncates, so 24 pixels or
        // fewer do not shrink.
        const auto t = (int) ((float) area.getWidth() * -0.04f);
        const auto u = (int) ((float) area.getHeight() * -0.04f);
        area = { area.getX() - t, area.getY() - u, juce::jmax (0, area.getWidth() + 2 * t),
                 juce::jmax (0, area.getHeight() + 2 * u) };
    }

    return area;
}

void LegacyIconButton::paintButton (juce::Graphics& g, bool hovered, bool pressed)
{
    const auto on = getToggleState();

    if (transparentBackground)
        g.fillAll (juce::Colour (0x00ffffff));
    else
        g.fillAll (findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId));

    const auto base = (on && useOnColour) ? onColour : normalColour;
    auto colour = base;

    // While pressed, the icon goes back to its base colour even under the mouse.
    if (hovered && ! pressed)
        colour = useOverColour ? overColour : brightenButtonColour (base);

    const auto area = getIconArea (pressed).toFloat();

    if (icon.isEmpty() || area.isEmpty())
        return;

    g.setColour (colour);
    g.fillPath (icon, icon.getTransformToScaleToFit (area, true));
}
