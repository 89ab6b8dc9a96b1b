/*
 * Checks theme colours, the cycle of label colours, icon lookup and panel drawing against exact
 * values, either returned directly or read from a small image. The theme, the place in the label
 * cycle and the icon store outlast a single test, so the theme is set back after use and the other
 * two are measured from the state they are found in.
 */
#include "core/ThemeColours.h"
#include "support/ComponentImages.h"
#include "support/TemporaryFolder.h"
#include "ui/look/Icons.h"
#include "ui/look/PanelDrawing.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Selects a theme until the end of the block, then theme 0 and not the one before, so scopes do
// not nest.
struct ThemeScope
{
    explicit ThemeScope (int index) { setThemeIndex (index); }
    ~ThemeScope() { setThemeIndex (0); }
};
} // namespace

TEST (ThemeColours, IdsGiveTheirColoursInEachTheme)
{
    const struct
    {
        int id;
        juce::uint32 dark, light;
    } cases[] = {
        { 20, 0xffffffff, 0xffffffff }, { 41, 0xff000000, 0xff000000 }, { 32, 0xff272727, 0xff272727 },
        { 5, 0xffd3a9fe, 0xffd3a9fe },  { 42, 0xfffbbb3c, 0xfffb923c }, { 43, 0xfff64747, 0xfff64747 },
        { 48, 0xff61a6fa, 0xff61a6fa }, { 49, 0xffffffff, 0xffffffff }, { -1, 0xffffffff, 0xffffffff },
    };

    for (auto& c : cases)
    {
        EXPECT_EQ (getColourForId (c.id).getARGB(), c.dark) << c.id;
        ThemeScope light (1);
        EXPECT_EQ (getColourForId (c.id).getARGB(), c.light) << c.id;
    }

    // The second id is the dark theme's: id 32 gives 0xff272727. The light theme takes id 25.
    EXPECT_EQ (getThemedColour (25, 32).getARGB(), 0xff272727u);
    {
        ThemeScope light (1);
        EXPECT_EQ (getThemedColour (25, 32).getARGB(), 0xff919191u);
    }
    {
        ThemeScope other (7); // anything but 1 is dark
        EXPECT_EQ (getThemedColour (25, 32).getARGB(), 0xff272727u);
    }

    EXPECT_EQ (getPaletteSwatchColour (19).getARGB(), 0xfff9a9d5u);
    EXPECT_EQ (getPaletteSwatchColour (20).getARGB(), 0xffff0000u);
}

TEST (ThemeColours, LabelColoursCycleThroughHuesFourToNineteen)
{
    // Turns a colour back into its index by searching the first twenty swatches; -1, for no match,
    // fails the range check below.
    auto hueOf = [] (juce::Colour colour)
    {
        for (int hue = 0; hue < 20; ++hue)
            if (getPaletteSwatchColour (hue) == colour)
                return hue;

        return -1;
    };

    auto previous = hueOf (getNextLabelColour());
    EXPECT_GE (previous, 4);
    EXPECT_LE (previous, 19);

    // The cycle may start anywhere from 4 to 19. Forty steps through sixteen hues pass from 19
    // back to 4 at least twice.
    for (int i = 0; i < 40; ++i)
    {
        const auto hue = hueOf (getNextLabelColour());
        EXPECT_EQ (hue, previous == 19 ? 4 : previous + 1);
        previous = hue;
    }
}

TEST (Icons, FindsRecoloursAndCachesPerNameAndColour)
{
    TemporaryFolder base, second;
    auto& icons = *ondo::Icons::getInstance();
    icons.addIconFolder (base.get().getFullPathName());
    icons.addIconFolder (second.get().getFullPathName());
    const auto foldersBefore = icons.getIconFolders().size();
    EXPECT_FALSE (icons.addIconFolder (base.get().getFullPathName()));
    EXPECT_EQ (icons.getIconFolders().size(), foldersBefore);

    // The same name with a different fill in each folder shows which file was used: the second
    // folder's 0xff333333 would not turn white.
    writeSquareIcon (base.get(), "both");
    writeSquareIcon (second.get(), "both", juce::Colour (0xff333333));
    writeSquareIcon (second.get(), "grey", juce::Colour (0xff333333));

    auto fillOf = [] (std::shared_ptr<juce::Drawable> d)
    {
        juce::Image image (juce::Image::ARGB, 24, 24, true);
        juce::Graphics g (image);
        d->drawWithin (g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
        return image.getPixelAt (12, 12);
    };

    const auto red = juce::Colour (0xffff0000);
    auto white = icons.getIcon ("both", juce::Colours::white);
    auto redIcon = icons.getIcon ("both", red);
    ASSERT_TRUE (white && redIcon);
    EXPECT_NE (white, redIcon);
    EXPECT_EQ (icons.getIcon ("both", juce::Colours::white), white);
    EXPECT_EQ (fillOf (white), juce::Colours::white) << "the first folder wins and its black takes the colour";
    EXPECT_EQ (fillOf (redIcon), red);
    EXPECT_EQ (fillOf (icons.getIcon ("grey", red)), juce::Colour (0xff333333)) << "only opaque black is recoloured";

    // Asked for before the file exists, to record a miss for red. White has not been asked for
    // yet, so it gets a fresh lookup and finds the file.
    EXPECT_EQ (icons.getIcon ("later", red), nullptr);
    writeSquareIcon (second.get(), "later");
    EXPECT_EQ (icons.getIcon ("later", red), nullptr) << "a miss is remembered for that colour";
    EXPECT_NE (icons.getIcon ("later", juce::Colours::white), nullptr);

    // Well-formed XML but no SVG. The name is new, so the null comes from the content and not from
    // a remembered miss.
    second.get().getChildFile ("text.svg").replaceWithText ("<html/>");
    EXPECT_EQ (icons.getIcon ("text", red), nullptr);
}

TEST (PanelDrawing, PanelOnBackgroundInsetsByEightAndKeepsTheHeaderInTheArea)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    auto area = image.getBounds();
    drawPanelOnBackground (g, area, true, "Title", {});

    // Eight pixels go from each side, so 200 by 100 becomes 184 by 84. The header covers rows 8 to
    // 30: row 12 falls in it and row 33 below it.
    EXPECT_EQ (area, juce::Rectangle<int> (8, 8, 184, 84));
    EXPECT_EQ (image.getPixelAt (2, 50), getThemedColour (25, 32));
    EXPECT_EQ (image.getPixelAt (100, 60), getThemedColour (27, 33));
    EXPECT_EQ (image.getPixelAt (150, 12), getThemedColour (29, 36)) << "header strip, 23 high";
    EXPECT_EQ (image.getPixelAt (150, 33), getThemedColour (27, 33));
}
