#pragma once

#include <juce_graphics/juce_graphics.h>

/*
    The colour vocabulary of the user interface: components ask for integer
    colour ids, usually as a pair (one id for the light theme, one for the
    dark), and never hold literal colours of their own.

    Ids 0-19 are the palette hues (their swatch shade), 20-41 the greys and
    42-48 the signal colours; any other id is white.
*/

/** 0 dark (the default), 1 light. */
int getThemeIndex() noexcept;
void setThemeIndex (int newIndex) noexcept;
bool isLightTheme() noexcept;

juce::Colour getColourForId (int colourId);

/** The colour of lightId in the light theme, else of darkId. */
juce::Colour getThemedColour (int lightId, int darkId);

/** The swatch of a palette hue (0-19); opaque red for any other index. */
juce::Colour getPaletteSwatchColour (int hueIndex);

/**
    The default label colour of a new mapping input, mapping output or music
    tool: the swatches of hues 4 to 19 in turn, from a random one on first use.
*/
juce::Colour getNextLabelColour();
