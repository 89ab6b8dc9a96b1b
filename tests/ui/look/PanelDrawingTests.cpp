/*
 * Draws panels into in-memory images and checks both the pixels and what is left of the area the
 * caller passed in. The drawing functions change that rectangle in place, so the tests compare it
 * with exact numbers afterwards. Expected colours are looked up through the theme functions at the
 * time of each check, not written as fixed values. The last test covers the flex layout helper,
 * which empties the list it is given.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/TemporaryFolder.h"
#include "ui/UserInterface.h"
#include "ui/look/Icons.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
juce::Colour header() { return getThemedColour (29, 36); }
juce::Colour body() { return getThemedColour (27, 33); }

/** The first column of the header row band whose pixels are not all the header's colour. */
int firstMarkedColumn (const juce::Image& image, juce::Rectangle<int> band)
{
    // A column with fewer header-coloured pixels than the band is high has something drawn on it,
    // if only in one row.
    for (int x = band.getX(); x < band.getRight(); ++x)
        if (countPixels (image, { x, band.getY(), 1, band.getHeight() }, header()) < band.getHeight())
            return x;

    // A band with nothing drawn on it gives -1, which the lower bound of 8 on the plain title
    // would catch.
    return -1;
}
} // namespace

TEST (PanelDrawing, PanelOnBackgroundInsetsByEightAndKeepsTheHeaderInTheArea)
{
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    auto area = image.getBounds();
    drawPanelOnBackground (g, area, true, "Title", {});

    // 8 pixels go from each side: 200 - 16 = 184 and 100 - 16 = 84. The header's 23 pixels are not
    // taken off here, unlike with drawPanel().
    EXPECT_EQ (area, juce::Rectangle<int> (8, 8, 184, 84));
    EXPECT_EQ (image.getPixelAt (2, 50), getThemedColour (25, 32));
    EXPECT_EQ (image.getPixelAt (100, 60), body());
    // The panel starts at y = 8, so its header covers rows 8 to 30: row 12 lies inside it and row
    // 33 below it.
    EXPECT_EQ (image.getPixelAt (150, 12), header()) << "header strip, 23 high";
    EXPECT_EQ (image.getPixelAt (150, 33), body());

    // Smaller than twice the inset: 12 - 16 would be negative, so the size stops at 0 while the
    // corner still moves by 8, to 13 and 14.
    auto small = juce::Rectangle<int> (5, 6, 12, 12);
    drawPanelOnBackground (g, small, false, {}, {});
    EXPECT_EQ (small, juce::Rectangle<int> (13, 14, 0, 0));
}

TEST (PanelDrawing, HeaderTakesAtMostTwentyThreePixelsFromTheArea)
{
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);

    // A panel lower than 23 pixels is all header: height 10 leaves nothing, height 60 leaves 37.
    for (auto [height, headerHeight] : { std::pair { 10, 10 }, std::pair { 23, 23 }, std::pair { 60, 23 } })
    {
        juce::Rectangle<int> area (0, 0, 100, height);
        drawPanel (g, area, true, {}, {});
        EXPECT_EQ (area, juce::Rectangle<int> (0, headerHeight, 100, height - headerHeight)) << height;
    }

    juce::Rectangle<int> area (0, 0, 100, 40);
    drawPanel (g, area, false, "Title", {});
    EXPECT_EQ (area, juce::Rectangle<int> (0, 0, 100, 40)) << "no header, nothing taken";
}

TEST (PanelDrawing, TitleFollowsTheIconOrItsGap)
{
    KorvelLookAndFeel lookAndFeel;
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    // A panel draws with the icons of the user interface made last.
    KorvelEngine engine;
    UserInterface userInterface { engine };
    TemporaryFolder folder;
    writeSquareIcon (folder.get(), "square");
    userInterface.find<ondo::Icons>()->addIconFolder (folder.get().getFullPathName());

    // Each call draws on a fresh image. The band covers rows 5 to 16, well within the 23-pixel
    // header at the top.
    auto startOfHeader = [] (const juce::String& iconName)
    {
        juce::Image image (juce::Image::ARGB, 200, 40, true);
        juce::Graphics g (image);
        auto area = image.getBounds();
        drawPanel (g, area, true, "Inputs", iconName);
        return firstMarkedColumn (image, { 0, 5, 200, 12 });
    };

    const auto plain = startOfHeader ({});
    const auto missing = startOfHeader ("no_such_icon");
    const auto icon = startOfHeader ("square");

    // Only a lower bound, because a glyph may have some empty space at its left. The next check
    // therefore compares with the measured column, not with 8.
    EXPECT_GE (plain, 8);
    EXPECT_EQ (missing, plain + 4) << "a missing icon still leaves its 4-pixel gap";
    EXPECT_EQ (icon, 8) << "the icon starts the header's text rectangle";

    // The default is a global pointer to an object local to this test, so it is cleared before
    // that object goes. The checks above are EXPECTs, which do not end the test, so a failed one
    // still gets here.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST (PanelDrawing, FlexItemsAreLaidOutOnceAndTheListEmptied)
{
    juce::Component a, b;
    juce::Array<juce::FlexItem> items { juce::FlexItem (a).withWidth (20).withHeight (10),
                                        juce::FlexItem (b).withWidth (30).withHeight (10) };

    // The items are 50 wide together, which leaves 25 on either side of 100; 10 high in 40 leaves
    // 15 above. The second starts where the first ends, at 25 + 20 = 45.
    layOutFlexItems ({ 0, 0, 100, 40 }, items, juce::FlexBox::Direction::row);
    EXPECT_TRUE (items.isEmpty());
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (25, 15, 20, 10)) << "centred on both axes";
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (45, 15, 30, 10));

    // Had the items stayed in the list, a column in this larger area would have moved them.
    layOutFlexItems ({ 0, 0, 300, 300 }, items, juce::FlexBox::Direction::column);
    EXPECT_EQ (a.getBounds(), juce::Rectangle<int> (25, 15, 20, 10)) << "the second call has nothing to lay out";
}
