#pragma once

#include "core/ArgbColour.h"

#include <optional>

/**
    The stored forms of device feedback values, as a mapping output keeps them
    in its OutputValue and as the feedback editors write them.

    A solid colour is hex text of its ARGB value. A colour with a parameter is
    a 7-byte block (red, green, blue, a little-endian float32) and a gradient a
    14-byte block (two RGB colours, two little-endian float32 bounds), both as
    the framework's size-prefixed block text (MemoryBlock::toBase64Encoding).

    The decoders run on the device thread with every value a mapping sends:
    they read the text in place and never allocate.
*/
struct ColourWithParameter
{
    ArgbColour colour;
    float parameter = 0.0f;
};

struct ColourGradientValue
{
    ArgbColour colour1, colour2;
    float bound1 = 0.0f, bound2 = 0.0f;
};

juce::var encodeColour (ArgbColour colour);
ArgbColour decodeColour (const juce::var& value) noexcept;

juce::var encodeColourWithParameter (ArgbColour colour, float parameter);

/** A value that is not exactly 7 bytes gives opaque black and parameter 0. */
ColourWithParameter decodeColourWithParameter (const juce::var& value) noexcept;

juce::var encodeColourGradient (ArgbColour colour1, ArgbColour colour2, float bound1, float bound2);

/** Takes what the value holds; missing bytes read as 0. Both colours come back opaque. */
ColourGradientValue decodeColourGradient (const juce::var& value) noexcept;

/**
    The gradient's colour for a value: colour 1 at bound 1, colour 2 at bound
    2, blended linearly between and held beyond them. Equal bounds give colour
    1; a value that is not a number gives nothing.
*/
std::optional<ArgbColour> colourOfGradientAt (const ColourGradientValue& gradient, float x) noexcept;

/**
    Decodes the framework's block text into dest without allocating, keeping
    the first `capacity` bytes and zeroing the rest of dest. Returns the byte
    count the text declares (0 for a negative one), or -1 when the text has no
    full stop and so is no block text at all.
*/
int decodeBlockText (const juce::String& text, juce::uint8* dest, int capacity) noexcept;
