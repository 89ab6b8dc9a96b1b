#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The colour vocabulary of the user interface: components ask for integer
    colour ids, usually as a pair (one id for the light theme, one for the
    dark), and never hold literal colours of their own.

    Ids 0-19 are the palette hues (their swatch, shade 300), 20-41 the greys
    and 42-48 the signal colours; any other id is white. Only 42, the accent,
    changes with the theme: themes otherwise differ by the id a component asks
    for.
*/

/** The palette's hues; each is also the colour id of its swatch. */
enum PaletteHue
{
    Zinc,
    Slate,
    CoolGrey,
    Stone,
    Fuchsia,
    Purple,
    Violet,
    Indigo,
    Blue,
    Sky,
    Cyan,
    Teal,
    Emerald,
    Green,
    Lime,
    Yellow,
    Orange,
    Red,
    Rose,
    Pink,
    numPaletteHues
};

/** The colour ids that have a name of their own. */
namespace ColourIds
{
constexpr int white = 20, black = 41;
constexpr int accent = 42, error = 43, success = 44, blue = 45, pink = 46, teal = 47, events = 48;
} // namespace ColourIds

/** 0 dark (the default), 1 light; every other value counts as dark. */
int getThemeIndex() noexcept;

/** Stores the index only: switching the program's theme is setTheme's work, which also repaints every window. */
void setThemeIndex (int newIndex) noexcept;

bool isLightTheme() noexcept;
bool isDarkTheme() noexcept;

juce::Colour getColourForId (int colourId);

/** The colour of lightId in the light theme, else of darkId. */
juce::Colour getThemedColour (int lightId, int darkId);

/** light in the light theme, else dark. */
juce::Colour chooseByTheme (juce::Colour light, juce::Colour dark);

/** A palette entry (shades 50, 100, 200 ... 900); opaque white for a hue or shade not in the palette. */
juce::Colour getPaletteColour (int hue, int shade);

/** The swatch of a palette hue (its shade 300); opaque red for any other index. */
juce::Colour getPaletteSwatchColour (int hue);

/** The swatch whose hue is nearest to the colour's; white gives Zinc, greys and black give Red. */
juce::Colour findNearestPaletteColour (juce::Colour colour);

/**
    The default label colour of a new mapping input, mapping output or music
    tool: the swatches of hues 4 to 19 in turn, from a random one on first use.
    The neutral hues 0-3 are never handed out.
*/
juce::Colour getNextDefaultColour();

/** The model's older name for getNextDefaultColour, kept until its callers move over. */
inline juce::Colour getNextLabelColour() { return getNextDefaultColour(); }
