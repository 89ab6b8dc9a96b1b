/*
 * Computes hues, blends and hexadecimal texts from a packed 32-bit colour, in whole numbers except
 * for the hue. A blend premultiplies both colours, mixes two bytes at a time and then divides the
 * alpha out again.
 */
#include "core/ArgbColour.h"

namespace
{
// The framework's pixel arithmetic: red and blue ("even" bytes) and alpha and
// green ("odd" bytes) each travel as two 8-bit lanes of one 32-bit word.
constexpr juce::uint32 evenBytes (juce::uint32 argb) noexcept { return argb & 0x00ff00ffu; }
// Shifted down so that both halves have the same lane layout: 0xff25cdbd gives 0x00ff00cd here and
// 0x002500bd from evenBytes.
constexpr juce::uint32 oddBytes (juce::uint32 argb) noexcept { return (argb >> 8) & 0x00ff00ffu; }

juce::uint32 premultiplied (juce::uint32 argb) noexcept
{
    const auto alpha = argb >> 24;

    // Needed for exactness, not only speed: the scaling below would turn 255 at full alpha into
    // 254.
    if (alpha == 0xff)
        return argb;

    if (alpha == 0)
        return 0;

    auto scale = [alpha] (juce::uint32 component) { return ((component * alpha + 0x7f) >> 8) & 0xff; };
    return (alpha << 24) | (scale ((argb >> 16) & 0xff) << 16) | (scale ((argb >> 8) & 0xff) << 8) |
           scale (argb & 0xff);
}

juce::uint32 unpremultiplied (juce::uint32 argb) noexcept
{
    const auto alpha = argb >> 24;

    if (alpha == 0xff)
        return argb;

    if (alpha == 0)
        return 0;

    // Rounds down, so a round trip can lose a step: 200 at alpha 128 premultiplies to 100 and
    // comes back as 199. The cap keeps a component larger than alpha from spilling into the next
    // byte.
    auto scale = [alpha] (juce::uint32 component)
    { return juce::jmin ((juce::uint32) 0xffu, (component * 0xffu) / alpha); };
    return (alpha << 24) | (scale ((argb >> 16) & 0xff) << 16) | (scale ((argb >> 8) & 0xff) << 8) |
           scale (argb & 0xff);
}
} // namespace

float ArgbColour::getHue() const noexcept
{
    const auto r = (int) getRed();
    const auto g = (int) getGreen();
    const auto b = (int) getBlue();

    const auto hi = juce::jmax (r, g, b);
    const auto lo = juce::jmin (r, g, b);

    // Black and greys have no hue, and equal extremes would divide by zero below.
    if (hi <= 0 || hi == lo)
        return 0.0f;

    const auto invDiff = 1.0f / (float) (hi - lo);
    const auto red = (float) (hi - r) * invDiff;
    const auto green = (float) (hi - g) * invDiff;
    const auto blue = (float) (hi - b) * invDiff;

    float hue;

    // The largest component picks the base, 0, 2 or 4 sixths of the circle. Pure green gives 2 + 1
    // - 1 = 2, which becomes 0.333.
    if (r == hi)
        hue = blue - green;
    else if (g == hi)
        hue = 2.0f + red - blue;
    else
        hue = 4.0f + green - red;

    hue *= 1.0f / 6.0f;

    if (hue < 0.0f)
        hue += 1.0f;

    return hue;
}

ArgbColour ArgbColour::interpolatedWith (ArgbColour other, float proportionOfOther) const noexcept
{
    // The ends return the colours untouched, without the rounding of the premultiplied path.
    if (proportionOfOther <= 0.0f)
        return *this;

    if (proportionOfOther >= 1.0f)
        return other;

    const auto from = premultiplied (argb);
    const auto to = premultiplied (other.argb);
    const auto amount = (juce::uint32) juce::roundToInt (proportionOfOther * 255.0f);

    auto even = evenBytes (from);
    // Both lanes are mixed in one multiplication. A negative difference wraps around, and the mask
    // clears what crosses between lanes. Opaque black to white at 0.5 has amount 128: 0x00ff00ff
    // becomes 0x007f807f, then 0x007f007f.
    even += ((evenBytes (to) - even) * amount) >> 8;
    even &= 0x00ff00ffu;

    auto odd = oddBytes (from);
    odd += ((oddBytes (to) - odd) * amount) >> 8;
    odd &= 0x00ff00ffu;

    return ArgbColour (unpremultiplied ((odd << 8) | even));
}

juce::String ArgbColour::toString() const { return juce::String::toHexString ((int) argb); }

juce::String ArgbColour::toDisplayString (bool includeAlpha) const
{
    // Padding restores the zeros that toHexString drops: 0xff00000a without alpha is "a", then
    // "00000A".
    return juce::String::toHexString ((int) (argb & (includeAlpha ? 0xffffffffu : 0x00ffffffu)))
        .paddedLeft ('0', includeAlpha ? 8 : 6)
        .toUpperCase();
}
