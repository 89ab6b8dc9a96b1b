/*
 * Checks the colour table and the helpers that pick a colour by theme. Index 1 is light and any
 * other index draws dark, so the tests run with an index beyond the two themes as well.
 */
#include "support/ThemeScope.h"

#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <set>

using testing_support::argb;
using testing_support::ThemeScope;

TEST (ThemeColours, IdsGiveTheirColoursInEachTheme)
{
    // Of these ids only 42 differs between the themes. The last two rows, 49 and -1, both give
    // white.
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
        // Read before the scope below starts, so theme 0 applies. The scope ends with each pass,
        // which makes the next id start in the dark theme again.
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
        bool isLight, isDark;
    } cases[] = {
        { 0, 0xff272727, false, true },
        { 1, 0xff919191, true, false },
        { 7, 0xff272727, false, false }, // anything but 1 draws dark
    };

    for (auto& c : cases)
    {
        ThemeScope theme (c.index);
        // The light id comes first: id 32 is 0xff272727 in the table above, and that is what theme
        // 0 gives here.
        EXPECT_EQ (argb (getThemedColour (25, 32)), c.pair) << c.index;
        EXPECT_EQ (chooseByTheme (light, dark), c.isLight ? light : dark) << c.index;
        EXPECT_EQ (isLightTheme(), c.isLight) << c.index;
        // Theme 7 is neither light nor dark to these two functions although it draws dark, so one
        // is not simply the opposite of the other.
        EXPECT_EQ (isDarkTheme(), c.isDark) << c.index;
    }
}
