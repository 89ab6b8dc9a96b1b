/*
 * Checks colour lookups by hue and shade, the search for the swatch nearest to a colour, and the
 * sequence in which default colours are handed out. Expected values are either literal ARGB
 * numbers or swatches, which are the hues' 300 shades. The last test turns colours back into hue
 * indices to follow the sequence.
 */
#include "core/Palette.h"

#include <gtest/gtest.h>

#include <set>

TEST (Palette, PaletteEntriesAndTheirFallbacks)
{
    EXPECT_EQ (getPaletteColour (Zinc, 50).getARGB(), 0xfffcfcfcu);
    EXPECT_EQ (getPaletteColour (Orange, 400).getARGB(), 0xfffb923cu);
    EXPECT_EQ (getPaletteColour (Pink, 900).getARGB(), 0xff520f2au);
    EXPECT_EQ (getPaletteColour (Stone, 250).getARGB(), 0xffffffffu) << "no such shade";
    EXPECT_EQ (getPaletteColour (20, 300).getARGB(), 0xffffffffu) << "no such hue";

    for (int hue = 0; hue < numPaletteHues; ++hue)
        EXPECT_EQ (getPaletteSwatchColour (hue), getPaletteColour (hue, 300)) << hue;

    // A hue out of range gives red here, whereas the lookup by hue and shade gives white.
    EXPECT_EQ (getPaletteSwatchColour (20).getARGB(), 0xffff0000u);
    EXPECT_EQ (getPaletteSwatchColour (-1).getARGB(), 0xffff0000u);
}

TEST (Palette, NearestPaletteColourComparesHuesWithoutWrappingAround)
{
    const struct
    {
        juce::uint32 colour;
        int hue;
    } cases[] = {
        { 0xffffffff, Zinc }, // white is Zinc, not the red that every other grey finds
        { 0xff000000, Red },   { 0xff808080, Red }, { 0xff0000ff, Zinc }, // hue 2/3 exactly, and Zinc comes first
        { 0xff00ff00, Green }, { 0xffff0000, Red }, { 0xfffdba72, Orange },
        { 0xfffb923c, Stone }, // the neutral swatches have hues too
    };

    // Swatches are compared by colour rather than by index, since the search returns a colour.
    for (auto& c : cases)
        EXPECT_EQ (findNearestPaletteColour (ArgbColour (c.colour)), getPaletteSwatchColour (c.hue))
            << juce::String::toHexString (c.colour);

    EXPECT_EQ (findNearestPaletteColour (ArgbColour (0xffff000f)), getPaletteSwatchColour (Rose))
        << "hue 0.99 (red with a touch of blue) is far from red's 0";
}

TEST (Palette, DefaultColoursCycleThroughTheSixteenColouredHues)
{
    // Finds the hue whose swatch has this colour; -1 means that the colour is no swatch.
    auto hueOf = [] (ArgbColour colour)
    {
        for (int hue = 0; hue < numPaletteHues; ++hue)
            if (getPaletteSwatchColour (hue) == colour)
                return hue;

        return -1;
    };

    DefaultColours colours;
    std::vector<int> hues;

    // Twenty draws cover one full cycle of sixteen and the first four of the next.
    for (int i = 0; i < 20; ++i)
        hues.push_back (hueOf (colours.next()));

    EXPECT_EQ (std::set<int> (hues.begin(), hues.begin() + 16).size(), 16u);

    for (size_t i = 0; i < hues.size(); ++i)
    {
        EXPECT_GE (hues[i], Fuchsia) << "never a neutral hue";
        EXPECT_LE (hues[i], Pink);

        if (i > 0)
        {
            // Each hue is the one after its predecessor, and Pink leads back to Fuchsia.
            EXPECT_EQ (hues[i], hues[i - 1] == Pink ? Fuchsia : hues[i - 1] + 1);
        }

        if (i >= 16)
        {
            EXPECT_EQ (hues[i], hues[i - 16]) << "the cycle repeats";
        }
    }
}
