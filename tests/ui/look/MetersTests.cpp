/*
 * Renders the battery and signal meters off screen in a 40 × 40 square and checks their state,
 * tooltips and single pixels. The tests set a level or strength, take an image with
 * renderComponent and compare the column at x 20 with the theme's colours. The pixel tests repeat
 * this in both themes, switching the theme on a meter that already exists, so the meter has to
 * pick up new colours when it is next painted. Right clicks go through the window's peer, the path
 * that real mouse events take.
 */
#include "ui/look/BatteryMeterComponent.h"
#include "ui/look/SignalStrengthComponent.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{
/** The rows of the column that hold exactly that colour. */
int countRows (const juce::Image& image, int x, juce::Colour colour)
{
    return countPixels (image, { x, 0, 1, image.getHeight() }, colour);
}
} // namespace

class Meters : public WidgetTest
{
protected:
    /** A press and release of the right button at the component's centre, through the window. */
    void rightClick (juce::Component& component)
    {
        const auto position = window.getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
        // Each click is dated a second after the one before, so that two clicks at the same place
        // are not taken for a double click.
        const auto time = juce::Time::currentTimeMillis() + 1000 * clicks++;

        // The press carries the right button and the release, 10 ms later, no button at all; JUCE
        // sees the click from this change of the modifiers.
        for (auto [mods, when] : { std::pair { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), time },
                                   std::pair { juce::ModifierKeys(), time + 10 } })
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, when);
        moveMouseAway (time + 20);
    }

    // In a 40 × 40 meter the bar's column at x 20 runs from y 6.7 to 37.3.
    static constexpr int barX = 20;
};

// The levels 0.875, 1 and 0 are exact in binary, so comparing floats for equality holds here.
TEST_F (Meters, BatteryLevelIsClampedAndItsTooltipShowsOneDecimal)
{
    BatteryMeterComponent meter { engine };
    EXPECT_EQ (meter.getTooltip(), "0.0%");

    meter.setLevel (1.7f);
    EXPECT_EQ (meter.getLevel(), 1.0f);
    EXPECT_EQ (meter.getTooltip(), "100.0%");

    meter.setLevel (-0.5f);
    EXPECT_EQ (meter.getLevel(), 0.0f);

    meter.setLevel (0.875f);
    EXPECT_EQ (meter.getTooltip(), "87.5%");

    // The same level again leaves everything as it is, the tooltip included.
    meter.setTooltip ("untouched");
    // The marker text would be overwritten if an unchanged level still rebuilt the tooltip.
    meter.setLevel (0.875f);
    EXPECT_EQ (meter.getTooltip(), "untouched");

    meter.setCharging (true);
    EXPECT_EQ (meter.getTooltip(), "Charging...");
    // The level has not changed since charging began, so the percentage has to be rebuilt from the
    // stored level here, without waiting for a new one.
    meter.setCharging (false);
    EXPECT_EQ (meter.getTooltip(), "87.5%");
}

TEST_F (Meters, BatteryBarIsRedBelowAQuarterAndInTheThemeColourFromIt)
{
    BatteryMeterComponent meter { engine };
    show (meter, { 0, 0, 40, 40 });
    // Read once, before the themes are switched: the test relies on the error colour being the
    // same in both.
    const auto red = getColourForId (ColourIds::error);

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        // Looked up after useTheme, because this colour depends on the theme in use.
        const auto themed = getThemedColour (22, 40);

        meter.setLevel (0.2f);
        auto image = renderComponent (meter);
        EXPECT_EQ (image.getPixelAt (barX, 34), red) << theme;
        // The bar fills from the bottom: 0.2 × 30.6 is 6.1 pixels, from y 31.2 to 37.3. Rows 32 to
        // 36 are covered fully and rows 31 and 37 in part, which blends their colour, hence 5 to 7
        // rows of exact red.
        const auto redRows = countRows (image, barX, red);
        EXPECT_GE (redRows, 5) << "a fifth of the 30.6-pixel bar " << theme;
        EXPECT_LE (redRows, 7) << theme;
        EXPECT_NE (image.getPixelAt (barX, 20), red) << theme;

        // The quarter itself already counts as enough: the limit is exclusive for red.
        meter.setLevel (0.25f);
        image = renderComponent (meter);
        EXPECT_EQ (image.getPixelAt (barX, 34), themed) << theme;
        EXPECT_EQ (countRows (image, barX, red), 0) << theme;
        saveTestImage (image, juce::String ("battery-meter-quarter-") + (theme == 0 ? "dark" : "light"));
    }
}

TEST_F (Meters, ChargingFillsTheBarWhateverTheLevelAndShowsTheBolt)
{
    BatteryMeterComponent meter { engine };
    show (meter, { 0, 0, 40, 40 });
    // Without charging this level would give about 3 red pixels at the bottom, so a themed pixel
    // at y 8 shows that charging overrides both the height and the colour.
    meter.setLevel (0.1f);
    meter.setCharging (true);

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        const auto image = renderComponent (meter);
        EXPECT_EQ (image.getPixelAt (barX, 8), getThemedColour (22, 40)) << "full to the top " << theme;
        EXPECT_EQ (countRows (image, barX, getColourForId (ColourIds::error)), 0) << theme;
        // The bolt is looked for by nearness within a band of rows, since smoothed edges may leave
        // no pixel of the exact colour.
        EXPECT_LT (distanceToNearestPixel (image, { 0, 13, 40, 18 }, getThemedColour (20, 41)), 40)
            << "the bolt " << theme;
        saveTestImage (image, juce::String ("battery-meter-charging-") + (theme == 0 ? "dark" : "light"));
    }
}

TEST_F (Meters, OnlyARightClickReachesTheOwner)
{
    BatteryMeterComponent meter { engine };
    show (meter, { 0, 0, 40, 40 });
    int calls = 0;
    meter.onRightClick = [&] (const juce::MouseEvent& e)
    {
        ++calls;
        EXPECT_EQ (e.eventComponent, &meter);
    };

    click (meter);
    EXPECT_EQ (calls, 0);
    rightClick (meter);
    EXPECT_EQ (calls, 1);

    // The callback is optional, so the meter has to test it before calling.
    meter.onRightClick = nullptr;
    rightClick (meter); // nothing to call, nothing happens
}

TEST_F (Meters, SignalStrengthLightsTheDotAndArcsFromTheCentreOut)
{
    SignalStrengthComponent meter;
    show (meter, { 0, 0, 40, 40 });
    const auto green = getColourForId (ColourIds::success);

    struct Case
    {
        float strength;
        bool dot, inner, outer;
    };

    // The inner arc joins between 0.3 and 0.45, and the outer one at 0.9, with 0.89 still too
    // little. Strengths outside 0 to 1 need no clamping, as they fall beyond the first or last
    // step. The drop from 1.2 to -0.1 also shows that lit parts go out again.
    const Case cases[] = {
        { 0.0f, false, false, false }, { 0.3f, true, false, false },   { 0.45f, true, true, false },
        { 0.5f, true, true, false },   { 0.89f, true, true, false },   { 0.9f, true, true, true },
        { 1.2f, true, true, true },    { -0.1f, false, false, false },
    };

    for (int theme : { 0, 1 })
    {
        useTheme (theme);

        for (const auto& c : cases)
        {
            meter.setStrength (c.strength);
            const auto image = renderComponent (meter);
            // Centre (20, 22.8): the dot around it, the inner arc's top at y 12.8, the outer's at 4.8.
            EXPECT_EQ (image.getPixelAt (20, 23) == green, c.dot) << c.strength << " " << theme;
            EXPECT_EQ (image.getPixelAt (20, 13) == green, c.inner) << c.strength << " " << theme;
            EXPECT_EQ (image.getPixelAt (20, 5) == green, c.outer) << c.strength << " " << theme;
            EXPECT_EQ (image.getPixelAt (20, 38).getAlpha(), 0) << "open at the bottom " << theme;
        }

        meter.setStrength (0.5f);
        saveTestImage (renderComponent (meter),
                       juce::String ("signal-strength-half-") + (theme == 0 ? "dark" : "light"));
    }
}

TEST_F (Meters, SignalStrengthTooltipIsInPerCentWithOneDecimal)
{
    SignalStrengthComponent meter;
    // There is no tooltip until a strength is first set, unlike the battery meter, which starts
    // with a percentage.
    EXPECT_EQ (meter.getTooltip(), "");
    meter.setStrength (0.123f);
    EXPECT_EQ (meter.getTooltip(), "Connection Strength: 12.3%");
    meter.setStrength (1.5f);
    EXPECT_EQ (meter.getStrength(), 1.5f) << "not clamped";
    EXPECT_EQ (meter.getTooltip(), "Connection Strength: 150.0%");
}
