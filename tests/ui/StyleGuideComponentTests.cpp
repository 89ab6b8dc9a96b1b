/*
 * Renders the style guide off screen at chosen sizes and compares single pixels with the palette
 * and theme lookups. The first test checks the row count at two heights and then saves an image;
 * the second checks clipping at the right edge and the background colour.
 */
#include "support/ComponentImages.h"
#include "support/ThemeScope.h"
#include "ui/StyleGuideComponent.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

namespace
{
/** The colour in the middle of swatch (hue, shade index) of a rendered guide. */
juce::Colour swatchCentre (const juce::Image& image, int hue, int shadeIndex)
{
    // Swatches are 40 by 30 on a 50 by 40 pitch from (20, 20), so hue 1, shade index 2 is sampled
    // at (140, 75).
    return image.getPixelAt (20 + 50 * shadeIndex + 20, 20 + 40 * hue + 15);
}
} // namespace

TEST (StyleGuideComponent, DrawsNineteenRowsAt800HighAndAllTwentyFrom830)
{
    testing_support::ThemeScope light (1);
    StyleGuideComponent guide;

    struct Case
    {
        int height;
        int fullRows;
    };

    // Row 20 spans y 780 to 810. With a 20 pixel margin the area ends at 780 for height 800, and
    // at 810 for 830, an exact fit.
    for (auto c : { Case { 800, 19 }, Case { 830, 20 } })
    {
        SCOPED_TRACE (c.height);
        guide.setSize (600, c.height);
        const auto image = testing_support::renderComponent (guide);

        EXPECT_EQ (image.getPixelAt (5, 5), getThemedColour (27, 33));

        // A mismatch ends the whole test here, so no image is saved.
        for (int hue = 0; hue < c.fullRows; ++hue)
            for (int k = 0; k < 10; ++k)
                ASSERT_EQ (swatchCentre (image, hue, k),
                           toColour (getPaletteColour (hue, StyleGuideComponent::shades[(size_t) k])))
                    << "hue " << hue << " shade " << k;

        // The bottom rows of a swatch and the gap under it.
        EXPECT_EQ (image.getPixelAt (25, 20 + 40 * 0 + 29), toColour (getPaletteColour (0, 50)));
        EXPECT_EQ (image.getPixelAt (25, 20 + 40 * 0 + 30), getThemedColour (27, 33));

        if (c.fullRows < 20)
        {
            // y 785 would fall inside row 20 if it were drawn.
            EXPECT_EQ (image.getPixelAt (25, 785), getThemedColour (27, 33)) << "the twentieth row has no room";
        }
    }

    guide.setSize (600, 800);
    testing_support::saveTestImage (testing_support::renderComponent (guide), "StyleGuide");
}

TEST (StyleGuideComponent, ANarrowGuideCutsTheLastSwatchesAndTheDarkThemeChangesOnlyTheBackground)
{
    StyleGuideComponent guide;
    guide.setSize (500, 830);
    const auto image = testing_support::renderComponent (guide);

    // The area ends at x 480: the tenth swatch (470 to 510) keeps 10 pixels.
    EXPECT_EQ (image.getPixelAt (475, 35), toColour (getPaletteColour (0, 900)));
    EXPECT_EQ (image.getPixelAt (485, 35), getThemedColour (27, 33));
    EXPECT_EQ (image.getPixelAt (5, 5), getColourForId (33));
}
