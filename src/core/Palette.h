#pragma once

#include "core/ArgbColour.h"

#include <atomic>

/*
    The program's colour palette: twenty hues of ten shades each (50, 100,
    200 ... 900). Scenes, mapping inputs and outputs and music tools are
    labelled with the hues' swatches (shade 300), which the project stores.
*/

/** The palette's hues; each is also the colour id of its swatch in the user interface. */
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

/** A palette entry (shades 50, 100, 200 ... 900); opaque white for a hue or shade not in the palette. */
ArgbColour getPaletteColour (int hue, int shade);

/** The swatch of a palette hue (its shade 300); opaque red for any other index. */
ArgbColour getPaletteSwatchColour (int hue);

/** The swatch whose hue is nearest to the colour's; white gives Zinc, greys and black give Red. */
ArgbColour findNearestPaletteColour (ArgbColour colour);

/**
    The default label colours of one engine's new mapping inputs, mapping
    outputs and music tools: the swatches of hues 4 to 19 in turn, from a
    random one on first use. The neutral hues 0-3 are never handed out.
*/
class DefaultColours
{
public:
    /** The next colour in the cycle. */
    ArgbColour next() noexcept;

private:
    // Model objects are made on the message thread, but an atomic costs nothing
    // and keeps a stray caller on another thread harmless.
    std::atomic<int> nextHue { -1 };
};
