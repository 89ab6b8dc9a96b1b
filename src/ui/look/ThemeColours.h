#pragma once

#include "core/Palette.h"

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

/** The engine's colour as the framework draws it. */
inline juce::Colour toColour (ArgbColour colour) noexcept { return juce::Colour (colour.getARGB()); }
