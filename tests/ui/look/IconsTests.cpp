/*
 * Checks how icons are found by name in a list of folders, recoloured and cached. The fixture adds
 * two temporary folders to the icon store of a real user interface, and its tests write small
 * square icons there and read the centre pixel of what getIcon returns. Lookups are cached per
 * name and colour, misses included, so the order of writing files and asking for icons matters in
 * these tests. The last test runs over the installed icon files instead.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/TemporaryFolder.h"
#include "ui/UserInterface.h"
#include "ui/look/Icons.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
// Draws on a transparent 24 by 24 image, so a drawable that paints nothing in the middle gives a
// clear pixel and not a colour that could pass for a match.
juce::Colour centreOf (const std::shared_ptr<juce::Drawable>& drawable)
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);
    drawable->drawWithin (g, { 0.0f, 0.0f, 24.0f, 24.0f }, juce::RectanglePlacement::centred, 1.0f);
    return image.getPixelAt (12, 12);
}

class IconsTest : public ::testing::Test
{
protected:
    // The order counts: base is searched before second, which the test of the search order depends
    // on.
    void SetUp() override
    {
        icons.addIconFolder (base.get().getFullPathName());
        icons.addIconFolder (second.get().getFullPathName());
    }

    // Members are built in this order: the user interface needs the engine, and icons refers to an
    // object found through the user interface, so it has to come after it.
    KorvelEngine engine;
    UserInterface userInterface { engine };
    TemporaryFolder base, second;
    ondo::Icons& icons = *userInterface.find<ondo::Icons>();
};
} // namespace

TEST (Icons, CacheKeysHoldTheNameAndTheColourInLowerCaseHex)
{
    EXPECT_EQ (ondo::Icons::getCacheKey ("sunny_24px", juce::Colours::white), "sunny_24px_ffffffff");
    EXPECT_EQ (ondo::Icons::getCacheKey ("sunny_24px", juce::Colours::black), "sunny_24px_ff000000");
    // The hex is not padded with zeros, so a colour value of 0 gives one digit and not eight.
    EXPECT_EQ (ondo::Icons::getCacheKey ("solo", juce::Colours::transparentBlack), "solo_0");
    EXPECT_EQ (ondo::Icons::getCacheKey ("solo", juce::Colour (0xfffbbb3c)), "solo_fffbbb3c");
}

TEST_F (IconsTest, FoldersAreListedOnceAndSearchedInOrder)
{
    // What every user interface searches, a test's as the program's: the installed icons, then the two sets in them.
    const auto installed = ondo::Icons::getIconBaseFolder();
    const auto listed = icons.getIconFolders();
    // Three installed folders plus the two added by the fixture.
    ASSERT_EQ (listed.size(), 5);
    EXPECT_EQ (listed[0], installed.getFullPathName()) << "the installed icons come first";
    EXPECT_EQ (listed[1], installed.getChildFile ("material-symbols").getFullPathName());
    EXPECT_EQ (listed[2], installed.getChildFile ("korvel-icons").getFullPathName());
    // Adding a listed folder again is refused and leaves the list and its order as they were.
    EXPECT_FALSE (icons.addIconFolder (base.get().getFullPathName()));
    EXPECT_EQ (icons.getIconFolders(), listed);

    writeSquareIcon (base.get(), "both");
    // Grey, so that taking the wrong file would show: this one would keep 333333 at its centre
    // where the file in base turns white.
    writeSquareIcon (second.get(), "both", juce::Colour (0xff333333));
    EXPECT_EQ (icons.findIconFile ("both"), base.getChildFile ("both.svg"));
    EXPECT_EQ (centreOf (icons.getIcon ("both", juce::Colours::white)), juce::Colours::white)
        << "the first folder's file wins and its black takes the colour";

    // A directory whose name fits the pattern must not be taken for an icon file.
    second.getChildFile ("folder.svg").createDirectory();
    EXPECT_EQ (icons.findIconFile ("folder"), juce::File());
}

TEST_F (IconsTest, OneDrawablePerNameAndColour)
{
    writeSquareIcon (base.get(), "square");
    writeSquareIcon (base.get(), "grey", juce::Colour (0xff333333));

    auto white = icons.getIcon ("square", juce::Colours::white);
    auto black = icons.getIcon ("square", juce::Colours::black);
    ASSERT_TRUE (white && black);
    EXPECT_NE (white, black);
    // Compares pointers, so an equal but newly loaded drawable would fail.
    EXPECT_EQ (icons.getIcon ("square", juce::Colours::white), white) << "the first drawable again";
    EXPECT_EQ (centreOf (white), juce::Colours::white);
    EXPECT_EQ (centreOf (black), juce::Colours::black);

    const juce::Colour red (0xffff0000);
    EXPECT_EQ (centreOf (icons.getIcon ("grey", red)), juce::Colour (0xff333333)) << "only opaque black is recoloured";
}

TEST_F (IconsTest, AMissIsRememberedForThatColourAndReportedOncePerName)
{
    const juce::Colour red (0xffff0000);

    // The capture spans two misses for the same name in different colours, which together may
    // write one line only.
    testing::internal::CaptureStderr();
    EXPECT_EQ (icons.getIcon ("later", red), nullptr);
    EXPECT_EQ (icons.getIcon ("later", juce::Colours::black), nullptr);
    const auto report = juce::String (testing::internal::GetCapturedStderr());
    EXPECT_TRUE (report.contains ("\"later\"")) << report;
    EXPECT_EQ (juce::StringArray::fromLines (report.trim()).size(), 1) << report;

    // The file appears after red and black have missed. Red still gets the remembered miss, while
    // white has no entry yet and so leads to a new search.
    writeSquareIcon (second.get(), "later");
    EXPECT_EQ (icons.getIcon ("later", red), nullptr) << "the disk is not searched again for that colour";
    EXPECT_NE (icons.getIcon ("later", juce::Colours::white), nullptr) << "a new colour finds the file";

    // The file exists and is well-formed XML, but its root is not an SVG element, so no icon can
    // come from it.
    second.getChildFile ("text.svg").replaceWithText ("<html/>");
    EXPECT_EQ (icons.getIcon ("text", red), nullptr);
}

TEST (Icons, EveryInstalledIconLoadsAndTakesTheColour)
{
    const auto base = ondo::Icons::getIconBaseFolder();
    KorvelEngine engine;
    UserInterface userInterface { engine };
    auto& icons = *userInterface.find<ondo::Icons>();
    const juce::Colour colour (0xff1e90ff);
    int count = 0;

    for (auto folder : { "material-symbols", "korvel-icons" })
    {
        // Icons are requested by name and not by path, so each file is reached through the same
        // folder search the program uses.
        for (auto& file : base.getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.svg"))
        {
            auto icon = icons.getIcon (file.getFileNameWithoutExtension(), colour);
            ASSERT_NE (icon, nullptr) << file.getFullPathName();

            juce::Image image (juce::Image::ARGB, 48, 48, true);
            juce::Graphics g (image);
            icon->drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
            // One pixel of the exact colour is enough, since thin shapes may be mostly blended
            // edges; the check after it catches parts left in opaque black.
            EXPECT_GT (countPixels (image, image.getBounds(), colour), 0) << file.getFullPathName();
            EXPECT_EQ (countPixels (image, image.getBounds(), juce::Colours::black), 0) << file.getFullPathName();
            ++count;
        }
    }

    // Keeps the loop from passing on missing or nearly empty folders, where it would have little
    // or nothing to check.
    EXPECT_GT (count, 90) << "the build installs the named icons";

    for (auto name : { "sunny_24px", "power_rounded_24px", "keyboard_arrow_down_24px", "solo", "ondo_glove_2025_left" })
        EXPECT_NE (icons.getIcon (name, colour), nullptr) << name;
}
