/*
 * Checks colour lookups by id and by theme, the palette with its fallbacks, the nearest-hue search
 * and the cycle of default colours. The lookups take no theme argument but read a shared current
 * theme, so the tests switch it with a ThemeScope whose effect has to end with its block. Fixed
 * ARGB values anchor the first tests; the search and cycle tests then identify a hue by its
 * swatch, so they rely on the swatches differing from one another.
 */
#include "support/ThemeScope.h"

#include "core/ThemeColours.h"

#include <gtest/gtest.h>

#include <set>

using testing_support::argb;
using testing_support::ThemeScope;

TEST (ThemeColours, IdsGiveTheirColoursInEachTheme)
{
    const struct
    {
        int id;
        juce::uint32 dark, light;
    } cases[] = {
        { 20, 0xffffffff, 0xffffffff }, { 41, 0xff000000, 0xff000000 }, { 22, 0xff42454b, 0xff42454b },
        { 35, 0xff42454b, 0xff42454b }, { 32, 0xff272727, 0xff272727 }, { 0, 0xffd0d0d4, 0xffd0d0d4 },
        { 5, 0xffd3a9fe, 0xffd3a9fe },  { 19, 0xfff9a9d5, 0xfff9a9d5 }, { 42, 0xfffbbb3c, 0xfffb923c },
        { 43, 0xfff64747, 0xfff64747 }, { 44, 0xff62d02e, 0xff62d02e }, { 45, 0xff61a6fa, 0xff61a6fa },
        { 46, 0xfff471b5, 0xfff471b5 }, { 47, 0xff2bd4bd, 0xff2bd4bd }, { 48, 0xff61a6fa, 0xff61a6fa },
        { 49, 0xffffffff, 0xffffffff }, { -1, 0xffffffff, 0xffffffff },
    };

    for (auto& c : cases)
    {
        // The dark value has to be read before the scope below exists, and the next row counts on
        // that scope having ended. Only id 42 tells the themes apart: 0xfffbbb3c here, 0xfffb923c
        // under theme 1.
        EXPECT_EQ (argb (getColourForId (c.id)), c.dark) << c.id;
        ThemeScope light (1);
        EXPECT_EQ (argb (getColourForId (c.id)), c.light) << c.id;
    }
}

TEST (ThemeColours, PairsAndChoicesTakeTheLightSideOnlyForThemeOne)
{
    const juce::Colour light (0xff111111), dark (0xff222222);

    const struct
    {
        int index;
        juce::uint32 pair;
        // Two flags, because neither is the negation of the other: index 7 is not light and not
        // dark, yet it still gets the dark colours.
        bool isLight, isDark;
    } cases[] = {
        { 0, 0xff272727, false, true },
        { 1, 0xff919191, true, false },
        { 7, 0xff272727, false, false }, // anything but 1 draws dark
    };

    for (auto& c : cases)
    {
        ThemeScope theme (c.index);
        // The light id comes first, the dark one second: index 0 gives 0xff272727, the colour of
        // id 32 in the test above.
        EXPECT_EQ (argb (getThemedColour (25, 32)), c.pair) << c.index;
        EXPECT_EQ (chooseByTheme (light, dark), c.isLight ? light : dark) << c.index;
        EXPECT_EQ (isLightTheme(), c.isLight) << c.index;
        EXPECT_EQ (isDarkTheme(), c.isDark) << c.index;
    }
}

TEST (ThemeColours, PaletteEntriesAndTheirFallbacks)
{
    EXPECT_EQ (argb (getPaletteColour (Zinc, 50)), 0xfffcfcfcu);
    EXPECT_EQ (argb (getPaletteColour (Orange, 400)), 0xfffb923cu);
    EXPECT_EQ (argb (getPaletteColour (Pink, 900)), 0xff520f2au);
    EXPECT_EQ (argb (getPaletteColour (Stone, 250)), 0xffffffffu) << "no such shade";
    EXPECT_EQ (argb (getPaletteColour (20, 300)), 0xffffffffu) << "no such hue";

    for (int hue = 0; hue < numPaletteHues; ++hue)
        EXPECT_EQ (getPaletteSwatchColour (hue), getPaletteColour (hue, 300)) << hue;

    // An unknown hue gives red here, whereas getPaletteColour gives white for it.
    EXPECT_EQ (argb (getPaletteSwatchColour (20)), 0xffff0000u);
    EXPECT_EQ (argb (getPaletteSwatchColour (-1)), 0xffff0000u);
}

TEST (ThemeColours, NearestPaletteColourComparesHuesWithoutWrappingAround)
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

    for (auto& c : cases)
        EXPECT_EQ (findNearestPaletteColour (juce::Colour (c.colour)), getPaletteSwatchColour (c.hue))
            << juce::String::toHexString (c.colour);

    // Distance is the plain difference, so red's 0 is 0.99 away rather than 0.01 around the
    // circle.
    EXPECT_EQ (findNearestPaletteColour (juce::Colour::fromHSV (0.99f, 1.0f, 1.0f, 1.0f)),
               getPaletteSwatchColour (Rose))
        << "hue 0.99 is far from red's 0";
}

TEST (ThemeColours, DefaultColoursCycleThroughTheSixteenColouredHues)
{
    auto hueOf = [] (juce::Colour colour)
    {
        for (int hue = 0; hue < numPaletteHues; ++hue)
            if (getPaletteSwatchColour (hue) == colour)
                return hue;

        // A colour that is no swatch fails the lower bound checked below.
        return -1;
    };

    std::vector<int> hues;

    // Twenty calls make one full round of 16 plus four that must repeat it. The starting hue is
    // left open, since the position carries over between calls.
    for (int i = 0; i < 20; ++i)
        hues.push_back (hueOf (getNextDefaultColour()));

    EXPECT_EQ (std::set<int> (hues.begin(), hues.begin() + 16).size(), 16u);

    for (size_t i = 0; i < hues.size(); ++i)
    {
        EXPECT_GE (hues[i], Fuchsia) << "never a neutral hue";
        EXPECT_LE (hues[i], Pink);

        if (i > 0)
        {
            EXPECT_EQ (hues[i], hues[i - 1] == Pink ? Fuchsia : hues[i - 1] + 1);
        }

        if (i >= 16)
        {
            EXPECT_EQ (hues[i], hues[i - 16]) << "the cycle repeats";
        }
    }
}
