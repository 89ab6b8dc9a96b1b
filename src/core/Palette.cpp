/*
 * Holds a fixed table of ARGB colours, one row per hue and one column per shade, and answers
 * lookups in it. The lookups by hue index check the index first and return a fixed colour when it
 * is out of range. Matching an arbitrary colour compares its hue with the swatch of each row,
 * while the label cycle keeps only the index of its next row and reads the same swatches.
 */
#include "core/Palette.h"

#include <array>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// The position of a shade here is its column in the palette table, so the two must keep the same
// order and length.
constexpr std::array<int, 10> shades { 50, 100, 200, 300, 400, 500, 600, 700, 800, 900 };
// Column 3 is shade 300; it must move along if a shade is inserted before it.
constexpr size_t swatchShadeIndex = 3;

// One row per hue, in the order of PaletteHue, one column per shade.
constexpr std::array<std::array<juce::uint32, 10>, numPaletteHues> palette { {
    { 0xfffcfcfc, 0xfff4f4f5, 0xffe1e1e2, 0xffd0d0d4, 0xffa1a1aa, 0xff7a7a83, 0xff52525b, 0xff3f3f46, 0xff27272a,
      0xff1d1d20 },
    { 0xfff8fafc, 0xfff1f5f9, 0xffe1e7ef, 0xffc8d6e5, 0xff9eacc0, 0xff65758b, 0xff48566a, 0xff344256, 0xff1d283a,
      0xff0f1729 },
    { 0xfff4f9fa, 0xfff0f2f4, 0xffdfe2e7, 0xffc6cbd2, 0xff929aaa, 0xff696f7d, 0xff3d444d, 0xff2b3340, 0xff202a36,
      0xff151b28 },
    { 0xfffafaf9, 0xfff5f5f4, 0xffe7e5e4, 0xffd6d3d1, 0xffa8a29f, 0xff78726d, 0xff56524e, 0xff44403c, 0xff292524,
      0xff1c1a17 },
    { 0xfffdf5ff, 0xfff9e5ff, 0xfff3c8fe, 0xffed9dfb, 0xffe66df8, 0xffd73fee, 0xffb725ca, 0xff8b1995, 0xff611268,
      0xff400f43 },
    { 0xfffaf5ff, 0xfff2e5ff, 0xffead6ff, 0xffd3a9fe, 0xffb774fc, 0xffa046f6, 0xff8318e7, 0xff7620c1, 0xff5f1e95,
      0xff381254 },
    { 0xfff7f6ff, 0xffe2ddfe, 0xffdad2fe, 0xffb7a6fd, 0xff9876f9, 0xff8e4dff, 0xff7127f1, 0xff6022c3, 0xff36146c,
      0xff230d44 },
    { 0xfff3f6ff, 0xffe0e8ff, 0xffc8d3fe, 0xffaab8ff, 0xff8c96fc, 0xff6b6ef8, 0xff5048e5, 0xff3a2fb2, 0xff26206f,
      0xff17163c },
    { 0xfff2f7ff, 0xffdcebfe, 0xffbedbfe, 0xff91c3fd, 0xff61a6fa, 0xff3479e9, 0xff1559ea, 0xff173fab, 0xff162f82,
      0xff0c1736 },
    { 0xfff0f9ff, 0xffdcf1fe, 0xffabdffd, 0xff6ecffc, 0xff2bbaf7, 0xff0f9ee1, 0xff027ab6, 0xff02527d, 0xff053a57,
      0xff062537 },
    { 0xffebfeff, 0xffa5f6fd, 0xff6bebfa, 0xff3ed1e5, 0xff10b7d1, 0xff058ea3, 0xff066b84, 0xff094f62, 0xff0c3845,
      0xff0b2832 },
    { 0xffe7fff8, 0xffcbfbf0, 0xffa0fbe8, 0xff5dead5, 0xff2bd4bd, 0xff14b8a5, 0xff0c887e, 0xff0e6c65, 0xff0c4542,
      0xff0c312f },
    { 0xfff0fdf7, 0xffc8f9e0, 0xffa2fbd2, 0xff6ee7b7, 0xff36d399, 0xff10b77f, 0xff047b56, 0xff036348, 0xff054835,
      0xff042f24 },
    { 0xfff2fdf5, 0xffdefce9, 0xffbbf7d0, 0xff61ea94, 0xff30d96e, 0xff18b451, 0xff149041, 0xff137236, 0xff196636,
      0xff0e3f22 },
    { 0xfff7fee7, 0xffe9fcc5, 0xffd5f895, 0xffbaf15b, 0xff91d624, 0xff74b710, 0xff5b930b, 0xff365908, 0xff24380a,
      0xff182509 },
    { 0xfffefce7, 0xfffef9c3, 0xfffef08b, 0xffffe561, 0xfffac905, 0xffd9a508, 0xffbc7c10, 0xff935806, 0xff73430c,
      0xff4f2b0c },
    { 0xfffff6eb, 0xffffedd6, 0xfffed6a9, 0xfffdba72, 0xfffb923c, 0xfff67416, 0xffe4570c, 0xffb63c0b, 0xff80310f,
      0xff471a0a },
    { 0xfffef1f1, 0xffffdcdc, 0xffffc9c9, 0xffffa0a0, 0xffff6565, 0xffef4343, 0xffdc2828, 0xffb11b1b, 0xff821717,
      0xff531313 },
    { 0xfffff0f1, 0xffffe5e7, 0xfffec3ca, 0xfffd9ba6, 0xfffb657c, 0xfff33454, 0xffcb1a41, 0xff950e30, 0xff650b24,
      0xff500b20 },
    { 0xfffdf2f8, 0xfffce8f4, 0xfffbd0e8, 0xfff9a9d5, 0xfff471b5, 0xffec4b9c, 0xffda2576, 0xff9f144d, 0xff660f32,
      0xff520f2a },
} };

// Must come before the cast to size_t, which would turn a negative hue into a huge row index.
bool isPaletteHue (int hue) noexcept { return hue >= 0 && hue < numPaletteHues; }

constexpr ArgbColour white { 0xffffffff };
} // namespace

ArgbColour getPaletteColour (int hue, int shade)
{
    // The shade must match exactly: Red with 500 finds column 5 of row 17, 0xffef4343, while 250
    // matches nothing and falls through to white.
    if (isPaletteHue (hue))
        for (size_t i = 0; i < shades.size(); ++i)
            if (shades[i] == shade)
                return ArgbColour (palette[(size_t) hue][i]);

    return white;
}

ArgbColour getPaletteSwatchColour (int hue)
{
    return isPaletteHue (hue) ? ArgbColour (palette[(size_t) hue][swatchShadeIndex]) : ArgbColour (0xffff0000);
}

ArgbColour findNearestPaletteColour (ArgbColour colour)
{
    // White has no hue of its own and would otherwise be matched as hue 0, which gives Red.
    if (colour == white)
        return getPaletteSwatchColour (Zinc);

    // Hues are compared on a line, not around the circle: a hue near 1 finds
    // the reddest pink, never the red at 0. The first of equals wins.
    const auto hue = colour.getHue();
    auto best = getPaletteSwatchColour (Zinc);
    // Larger than the difference of two hues in 0 to 1 can be, so the first swatch replaces the
    // starting values.
    auto bestDifference = 1000.0f;

    // The neutral rows take part too, by the slight tint of their swatches.
    for (int index = 0; index < numPaletteHues; ++index)
    {
        const auto swatch = getPaletteSwatchColour (index);
        const auto difference = std::abs (swatch.getHue() - hue);

        if (difference < bestDifference)
        {
            bestDifference = difference;
            best = swatch;
        }
    }

    return best;
}

ArgbColour DefaultColours::next() noexcept
{
    // A negative value means that no colour has been handed out yet; after the first call the
    // stored hue stays within 4 to 19.
    auto hue = nextHue.load();

    // The draw is never negative, so the remainder is 0 to 15 and the hue 4 to 19: a draw of 35
    // leaves 3 and gives 7, Indigo.
    if (hue < 0)
        hue = juce::Random::getSystemRandom().nextInt (std::numeric_limits<int>::max()) % 16 + 4;

    // Stores the hue for the following call, going from Pink (19) back to Fuchsia (4) so that the
    // neutral rows are skipped. This relies on the coloured hues standing together at the end of
    // the enum.
    nextHue.store (hue >= Pink ? Fuchsia : hue + 1);
    return getPaletteSwatchColour (hue);
}
