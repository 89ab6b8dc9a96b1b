#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/**
    A colour as the engine keeps it: 32-bit ARGB, with the arithmetic the
    devices and the project need (hue, blending, the stored texts) done as the
    framework's Colour does it, so that values and texts stay as they were.
    The engine links no graphics module; the user interface converts with
    juce::Colour (colour.getARGB()).
*/
class ArgbColour
{
public:
    /** Transparent black. */
    constexpr ArgbColour() noexcept = default;

    constexpr explicit ArgbColour (juce::uint32 argbValue) noexcept : argb (argbValue) {}

    /** An opaque colour. */
    constexpr ArgbColour (juce::uint8 red, juce::uint8 green, juce::uint8 blue) noexcept
        : argb (0xff000000u | ((juce::uint32) red << 16) | ((juce::uint32) green << 8) | blue)
    {
    }

    constexpr juce::uint32 getARGB() const noexcept { return argb; }
    constexpr juce::uint8 getAlpha() const noexcept { return (juce::uint8) (argb >> 24); }
    constexpr juce::uint8 getRed() const noexcept { return (juce::uint8) (argb >> 16); }
    constexpr juce::uint8 getGreen() const noexcept { return (juce::uint8) (argb >> 8); }
    constexpr juce::uint8 getBlue() const noexcept { return (juce::uint8) argb; }

    /** The hue, 0 to 1, of the colour's hue-saturation-brightness form; 0 for greys. */
    float getHue() const noexcept;

    /** A blend towards the other colour, computed on premultiplied 8-bit components as the framework does. */
    ArgbColour interpolatedWith (ArgbColour other, float proportionOfOther) const noexcept;

    /** Lower-case hexadecimal ARGB without leading zeros, as project files store colours ("ff25cdbd"). */
    juce::String toString() const;

    /** Upper-case hexadecimal, six digits of RGB or eight of ARGB ("25CDBD"). */
    juce::String toDisplayString (bool includeAlpha) const;

    constexpr bool operator== (const ArgbColour&) const noexcept = default;

    friend std::ostream& operator<< (std::ostream& out, ArgbColour colour)
    {
        return out << colour.toDisplayString (true);
    }

private:
    juce::uint32 argb = 0;
};
