/*
 * Tests the orientation panel: where its parts lie, what its captions say, and how yaw, pitch,
 * roll and direction values show on it. Values go in through the panel's setters, and the results
 * are read from the controls' getters or from a rendered picture, in which the helpers find the
 * accent-coloured knob or marker by its mean position. A control gets its size before its bounds
 * or pixels are checked, since both depend on it. The last two tests put panels on an inspector
 * page and keep a picture of one.
 */
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "ui/InspectorComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// NaN fails every ordered comparison, so a clamp made of less-than and greater-than tests can let
// it through. The setters therefore get it as a case of its own, beside the values that are merely
// out of range.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

/** Where the accent colour lies in a picture: how many pixels and their mean position. */
struct AccentSpot
{
    int count = 0;
    juce::Point<float> centre;
};

// Only exact matches of the accent colour count, so edge pixels blended with their background are
// left out. Callers allow a tolerance for the mean. With no match the count is 0 and the centre
// stays at (0, 0), so a caller that needs a marker to exist has to look at the count.
AccentSpot findAccent (juce::Component& component)
{
    const auto image = testing_support::renderComponent (component);
    const auto accent = getColourForId (ColourIds::accent);
    AccentSpot spot;
    juce::Point<float> sum;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == accent)
            {
                ++spot.count;
                // A pixel covers the span from x to x + 1, hence the half: a knob filling columns
                // 135 to 139 has its mean at 137.5, not 137.
                sum += { (float) x + 0.5f, (float) y + 0.5f };
            }

    if (spot.count > 0)
        spot.centre = sum / (float) spot.count;

    return spot;
}

// Looks at alpha rather than colour, so that black drawing counts as drawn too. Stops at the first
// pixel that is not fully transparent.
bool anyPixelDrawn (juce::Component& component)
{
    const auto image = testing_support::renderComponent (component);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}

// The smallest page that can hold panels: the header stays empty, because the test using it looks
// only at how panels are added, listed and laid out.
class OrientationPanelPage final : public InspectorComponent
{
public:
    OrientationPanelPage() : InspectorComponent ("test") {}
    void layoutHeaderContent (juce::Rectangle<int>) override {}
};

using OrientationPanelTest = EngineTest;
} // namespace

TEST_F (OrientationPanelTest, ThePartsSitWhereTheLayoutPutsThemWithOrWithoutTheSetForwardsButton)
{
    // One set of expected bounds serves both variants, so leaving out the button must not shift
    // any other part.
    for (bool setForwards : { true, false })
    {
        SCOPED_TRACE (setForwards ? "with set forwards" : "without");
        OrientationPanelComponent panel (clock, setForwards, "Orientation");
        panel.setSize (150, 300); // content below the 23-pixel title strip: (0, 23, 150, 277)

        EXPECT_EQ (panel.getPreferredWidth(), 150);
        EXPECT_EQ (panel.getPanelTitle(), "Orientation");
        // The two labels share the content width less a margin of 5 on either side: 150 - 10 =
        // 140, so 70 each, starting 5 below the title at 23 + 5 = 28.
        EXPECT_EQ (panel.getYawLabel().getBounds(), juce::Rectangle<int> (5, 28, 70, 10));
        EXPECT_EQ (panel.getDirectionLabel().getBounds(), juce::Rectangle<int> (75, 28, 70, 10));
        EXPECT_EQ (panel.getYawSlider().getBounds(), juce::Rectangle<int> (5, 46, 140, 10));
        EXPECT_EQ (panel.getRollDial().getBounds(), juce::Rectangle<int> (30, 126, 90, 144));
        EXPECT_EQ (panel.getRollLabel().getBounds(), juce::Rectangle<int> (30, 270, 90, 20));
        EXPECT_EQ (panel.getPitchSlider().getBounds(), juce::Rectangle<int> (135, 61, 10, 234));
        // These are the bounds before the transform. Their centre, (95 + 30, 71 + 10) = (125, 81),
        // is also the pivot below, so the 60 by 20 caption ends up covering x 115 to 135 and y 51
        // to 111, right against the left edge of the bar at 135.
        EXPECT_EQ (panel.getPitchLabel().getBounds(), juce::Rectangle<int> (95, 71, 60, 20));

        // The pitch caption is turned a quarter counter-clockwise about a point beside the top of its bar.
        const auto turned = panel.getPitchLabel().getTransform();
        const auto expected = juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 125.0f, 81.0f);
        // The six matrix entries come from a sine, a cosine and sums of them, so they are compared
        // with a small tolerance instead of exactly.
        for (auto [a, b] : { std::pair { turned.mat00, expected.mat00 },
                             { turned.mat01, expected.mat01 },
                             { turned.mat02, expected.mat02 },
                             { turned.mat10, expected.mat10 },
                             { turned.mat11, expected.mat11 },
                             { turned.mat12, expected.mat12 } })
            EXPECT_NEAR (a, b, 1.0e-4f);

        auto& button = panel.getSetForwardsButton();
        // The getter returns a button in both variants. Without set forwards it has no parent and
        // is not visible, so a caller can't take the reference as proof that the button is on the
        // panel.
        EXPECT_EQ (button.getParentComponent() == &panel, setForwards);
        EXPECT_EQ (button.isVisible(), setForwards);

        if (setForwards)
        {
            EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (66, 64, 22, 22));
            EXPECT_EQ (button.getTooltip(), Tooltips::getTooltip (119));
        }
        else
        {
            EXPECT_TRUE (button.getTooltip().isEmpty());
        }
    }
}

TEST_F (OrientationPanelTest, CaptionsAndTooltipsExplainEachMovement)
{
    OrientationPanelComponent panel (clock, true, "Orientation");

    EXPECT_TRUE (panel.getTooltip().startsWith ("The current incoming orientation data."));
    EXPECT_EQ (panel.getYawSlider().getTooltip(), "Yaw is the horizontal movement of your hand, from left to right");
    EXPECT_EQ (panel.getRollDial().getTooltip(),
               "Roll is the rolling movement of the wrist, from palm up to palm down");
    EXPECT_TRUE (panel.getPitchSlider().getTooltip().startsWith ("Pitch is the vertical movement of your hand"));
    EXPECT_EQ (panel.getDirectionLabel().getTooltip(), "The current direction");

    // Holds the label by reference, so a Caption is valid only as long as the panel. The tooltip
    // is mostly taken from the control the caption belongs to, which checks that hovering over
    // either explains the same movement.
    struct Caption
    {
        juce::Label& label;
        const char* text;
        bool bold;
        juce::Justification justification;
        juce::String tooltip;
    };

    for (const auto& c : { Caption { panel.getYawLabel(), "Yaw", false, juce::Justification::centredLeft,
                                     panel.getYawSlider().getTooltip() },
                           Caption { panel.getPitchLabel(), "Pitch", false, juce::Justification::centredLeft,
                                     panel.getPitchSlider().getTooltip() },
                           Caption { panel.getRollLabel(), "Roll", false, juce::Justification::centred,
                                     panel.getRollDial().getTooltip() },
                           Caption { panel.getDirectionLabel(), "", true, juce::Justification::centredRight,
                                     "The current direction" } })
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.label.getText(), c.text);
        EXPECT_EQ (c.label.getFont().getHeight(), 12.0f);
        EXPECT_EQ (c.label.getFont().isBold(), c.bold);
        EXPECT_EQ (c.label.getJustificationType(), c.justification);
        EXPECT_EQ (c.label.getTooltip(), c.tooltip);
        // Checked as built and again after a look-and-feel change, the moment at which a label
        // following the theme would take a new colour.
        EXPECT_EQ (c.label.findColour (juce::Label::textColourId), juce::Colours::white);

        // White on either theme.
        c.label.sendLookAndFeelChange();
        EXPECT_EQ (c.label.findColour (juce::Label::textColourId), juce::Colours::white);
    }
}

TEST_F (OrientationPanelTest, TheBarsPutTheirKnobAtTheValueClampedAndIgnoreNaN)
{
    OrientationPanelComponent panel (clock, true, "Orientation");
    auto& yaw = panel.getYawSlider();
    auto& pitch = panel.getPitchSlider();
    yaw.setSize (140, 10);
    pitch.setSize (10, 200);

    panel.setYaw (0.25f);
    // A quarter of the 140-pixel bar: 0.25 * 140 = 35.
    EXPECT_NEAR (findAccent (yaw).centre.x, 35.0f, 1.0f);

    // Past the end the knob sits centred on the end; NaN leaves it where it was.
    panel.setYaw (1.5f);
    EXPECT_FLOAT_EQ (yaw.getValue(), 1.0f);
    // The knob is centred on x = 140 and only its inner half shows, from 135 to 140, whose mean is
    // 137.5.
    EXPECT_NEAR (findAccent (yaw).centre.x, 137.5f, 1.0f) << "the half knob inside the bar";
    panel.setYaw (notANumber);
    EXPECT_FLOAT_EQ (yaw.getValue(), 1.0f);
    panel.setYaw (-3.0f);
    EXPECT_FLOAT_EQ (yaw.getValue(), 0.0f);

    // Pitch runs from the bottom (0) to the top (1).
    struct Case
    {
        float value, centreY;
    };

    // The y axis grows downwards while pitch grows upwards, so the centre is (1 - value) * 200:
    // 0.5 gives 100 and 0.1 gives 180.
    for (const auto& c : { Case { 0.5f, 100.0f }, Case { 0.1f, 180.0f } })
    {
        panel.setPitch (c.value);
        EXPECT_NEAR (findAccent (pitch).centre.y, c.centreY, 1.0f) << c.value;
    }

    panel.setPitch (1.0f);
    EXPECT_NEAR (findAccent (pitch).centre.y, 2.5f, 1.0f) << "centred on the top edge";
    panel.setPitch (0.0f);
    EXPECT_NEAR (findAccent (pitch).centre.y, 197.5f, 1.0f) << "centred on the bottom edge";
    panel.setPitch (notANumber);
    EXPECT_FLOAT_EQ (pitch.getValue(), 0.0f);

    // The bar behind the knob is black.
    const auto image = testing_support::renderComponent (pitch);
    // Pitch is still 0 here, which puts the knob at the bottom, so a pixel at y = 20 shows the
    // bare bar.
    EXPECT_EQ (image.getPixelAt (5, 20), juce::Colours::black);
}

TEST_F (OrientationPanelTest, TheRollMarkerTurnsFromLowerLeftThroughUprightToLowerRight)
{
    OrientationPanelComponent panel (clock, true, "Orientation");
    auto& dial = panel.getRollDial();
    dial.setSize (100, 100);
    const juce::Point<float> centre (50.0f, 50.0f);

    // Before any roll is set the dial stands at the middle value, which draws the marker upright
    // at the top.
    EXPECT_FLOAT_EQ (dial.getValue(), 0.5f);
    auto upright = findAccent (dial);
    ASSERT_GT (upright.count, 0);
    EXPECT_NEAR (upright.centre.x, centre.x, 1.0f);
    EXPECT_LT (upright.centre.y, 10.0f);

    // Values are stored as given: the dial has no clamp of its own.
    for (auto [value, side] : { std::pair { 0.0f, -1.0f }, { 1.0f, 1.0f } })
    {
        panel.setRoll (value);
        EXPECT_FLOAT_EQ (dial.getValue(), value);
        const auto spot = findAccent (dial);
        // With x first and y negated, atan2 measures clockwise from straight up. The expected
        // 2.0944 is two thirds of pi, or 120 degrees: value 0 lies 120 degrees to the left, value
        // 1 the same to the right.
        const auto angle = std::atan2 ((spot.centre.x - centre.x), -(spot.centre.y - centre.y));
        EXPECT_NEAR (angle, side * 2.0944f, 0.05f) << value;
    }

    // The track below the marker is black, with a hole in the middle.
    panel.setRoll (0.5f);
    const auto image = testing_support::renderComponent (dial);
    EXPECT_EQ (image.getPixelAt (7, 50), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 97).getAlpha(), 0) << "the gap at the bottom of the dial";

    // NaN blanks the dial; its own timer repaints it every 100 ms.
    panel.setRoll (notANumber);
    EXPECT_FALSE (anyPixelDrawn (dial));
    EXPECT_TRUE (dial.isTimerRunning());
    EXPECT_EQ (dial.getTimerInterval(), 100);
}

TEST_F (OrientationPanelTest, ADialTallerThanWideKeepsItsSquareCentred)
{
    RollSlider dial (clock);
    // The square takes the shorter side and is centred along the longer one: side 40, offset (100
    // - 40) / 2 = 30, so drawing may touch rows 30 to 69 only.
    dial.setSize (40, 100);
    EXPECT_EQ (dial.getDialSquare(), juce::Rectangle<int> (0, 30, 40, 40));

    const auto image = testing_support::renderComponent (dial);
    int drawnOutside = 0, drawnInside = 0;

    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 40; ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                ++(y < 30 || y >= 70 ? drawnOutside : drawnInside);

    EXPECT_EQ (drawnOutside, 0);
    EXPECT_GT (drawnInside, 100);

    dial.setSize (100, 40);
    EXPECT_EQ (dial.getDialSquare(), juce::Rectangle<int> (30, 0, 40, 40));
}

TEST_F (OrientationPanelTest, OnlyTheSixDirectionIndicesChangeTheDirectionText)
{
    OrientationPanelComponent panel (clock, false, "Orientation");
    const char* names[] = { "Forwards", "Backwards", "Left", "Right", "Up", "Down" };

    for (int i = 0; i < 6; ++i)
    {
        panel.setDirection (i);
        EXPECT_EQ (panel.getDirectionLabel().getText(), names[i]);
    }

    // Runs after the loop above has ended on "Down", which is the text each of these must leave
    // standing. 6 is the first index past the names.
    for (int outside : { 6, -1, 1000, std::numeric_limits<int>::min() })
    {
        panel.setDirection (outside);
        EXPECT_EQ (panel.getDirectionLabel().getText(), "Down") << outside;
    }
}

TEST_F (OrientationPanelTest, InspectorsAddThePanelHiddenUntilTheirLayoutShowsIt)
{
    OrientationPanelPage page;
    auto withButton = page.addOrientationPanel (clock);
    auto withoutButton = page.addPanel<OrientationPanelComponent> (clock, false, "Orientation");

    ASSERT_NE (withButton, nullptr);
    EXPECT_EQ (withButton->getPanelTitle(), "Orientation");
    EXPECT_EQ (withButton->getSetForwardsButton().getParentComponent(), withButton.get());
    EXPECT_EQ (withoutButton->getSetForwardsButton().getParentComponent(), nullptr);
    EXPECT_EQ (page.getPanelList().size(), 2u);
    EXPECT_EQ (page.getPanelList()[0], withButton);
    EXPECT_EQ (withButton->getParentComponent(), &page);
    EXPECT_FALSE (withButton->isVisible());

    // Sizing the page runs its layout, which shows the panels side by side with a gap of 8 between
    // them.
    page.setSize (600, 300);
    EXPECT_TRUE (withButton->isVisible());
    EXPECT_EQ (withButton->getWidth(), 150);
    EXPECT_EQ (withoutButton->getX(), withButton->getRight() + 8);
}

TEST_F (OrientationPanelTest, APanelIsKeptAsAnImage)
{
    OrientationPanelComponent panel (clock, true, "Orientation");
    panel.setSize (150, 260);
    panel.setYaw (0.3f);
    panel.setPitch (0.7f);
    panel.setRoll (0.65f);
    panel.setDirection (2);

    const auto image = testing_support::renderComponent (panel);
    testing_support::saveTestImage (image, "orientation-panel");
    // Here the accent is counted over the whole panel, so only the count is of use: the mean would
    // mix the marks of several controls.
    EXPECT_GT (findAccent (panel).count, 100);
}
