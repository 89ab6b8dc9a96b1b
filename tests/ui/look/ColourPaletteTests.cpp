/*
 * Checks the colour palette through its public calls and its painting: the size and grid of its
 * swatches, the colour a click records, and the look of a swatch under the pointer. Each test
 * makes its own palette and passes it to the fixture's show before it clicks, moves the pointer or
 * reads pixels. Expected colours come from getPaletteSwatchColour, backed by some fixed ARGB
 * values so that an error in that lookup cannot simply agree with itself.
 */
#include "ui/look/ColourPalette.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

using ColourPaletteTest = WidgetTest;

TEST_F (ColourPaletteTest, TwentySwatchesOfTheHuesInSixColumnsOnA150By126Palette)
{
    ColourPalette palette;
    EXPECT_EQ (palette.getWidth(), 150);
    EXPECT_EQ (palette.getHeight(), 126);
    // Asserted, not merely expected, because the cases below index swatches up to 19.
    ASSERT_EQ (palette.getNumSwatches(), 20);
    show (palette, { 0, 0, 150, 126 });

    struct Case
    {
        int index;
        juce::Rectangle<int> bounds;
        juce::uint32 colour;
    };

    // Swatches are 24 pixels square, start 3 pixels in and run row by row, six to a row. Index 17
    // is column 17 % 6 = 5 and row 17 / 6 = 2, so x = 3 + 5 * 24 = 123 and y = 2 * 24 = 48.
    const Case cases[] = {
        { 0, { 3, 0, 24, 24 }, 0xffd0d0d4 },     // Zinc
        { 5, { 123, 0, 24, 24 }, 0 },            // the end of the first row
        { 6, { 3, 24, 24, 24 }, 0xffb7a6fd },    // Violet
        { 17, { 123, 48, 24, 24 }, 0xffffa0a0 }, // Red
        { 19, { 27, 72, 24, 24 }, 0xfff9a9d5 },  // Pink
    };

    for (const auto& c : cases)
    {
        auto* swatch = dynamic_cast<ColourPalette::Swatch*> (palette.getSwatch (c.index));
        ASSERT_NE (swatch, nullptr);
        EXPECT_EQ (swatch->getBounds(), c.bounds) << c.index;
        EXPECT_EQ (swatch->getColour(), toColour (getPaletteSwatchColour (c.index))) << c.index;

        // Zero marks a case without a fixed colour; the listed colours are all opaque, so none of
        // them can be mistaken for it.
        if (c.colour != 0)
        {
            EXPECT_EQ (swatch->getColour().getARGB(), c.colour) << c.index;
        }
    }
}

TEST_F (ColourPaletteTest, PressingASwatchRecordsItsColour)
{
    ColourPalette palette;
    show (palette, { 0, 0, 150, 126 });
    EXPECT_EQ (palette.getSelectedColour(), juce::Colours::transparentBlack) << "nothing chosen yet";

    click (*palette.getSwatch (17));
    EXPECT_EQ (palette.getSelectedColour().getARGB(), 0xffffa0a0u);

    // A second click has to replace the colour recorded by the first.
    click (*palette.getSwatch (6));
    EXPECT_EQ (palette.getSelectedColour(), toColour (getPaletteSwatchColour (Violet)));
}

TEST_F (ColourPaletteTest, AHoveredSwatchGrowsByAPixelOnEverySideAndGetsAWhiteFrame)
{
    ColourPalette palette;
    show (palette, { 0, 0, 150, 126 });
    auto& swatch = dynamic_cast<ColourPalette::Swatch&> (*palette.getSwatch (0));
    const auto colour = swatch.getColour();

    // Row 12 is halfway down the 24-pixel swatch, so columns 0 and 23 are its outer edges and
    // column 1 is the first one inside.
    auto image = renderComponent (swatch);
    EXPECT_EQ (image.getPixelAt (0, 12).getAlpha(), 0) << "a resting swatch leaves its edge";
    EXPECT_EQ (image.getPixelAt (1, 12), colour);
    EXPECT_EQ (image.getPixelAt (12, 12), colour);

    // The pointer moving over the swatch, through the window as a person would.
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                        window.getLocalPoint (&swatch, juce::Point<int> (12, 12)).toFloat(), {},
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    EXPECT_TRUE (swatch.isHovered());

    // The earlier image is a snapshot, so the swatch is rendered again to see its hovered state.
    image = renderComponent (swatch);
    EXPECT_EQ (image.getPixelAt (0, 12), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (23, 12), juce::Colours::white);
    EXPECT_EQ (image.getPixelAt (1, 12), colour) << "filled up to the frame";
    saveTestImage (renderComponent (palette), "colour-palette-hovered");

    moveMouseAway();
    EXPECT_FALSE (swatch.isHovered());
    EXPECT_EQ (renderComponent (swatch).getPixelAt (0, 12).getAlpha(), 0);
}
