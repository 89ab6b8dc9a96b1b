#include "core/ModelIDs.h"
#include "outputs/OutputIDs.h"
#include "support/ComponentImages.h"
#include "support/EngineTest.h"
#include "support/ThemeScope.h"
#include "ui/devices/ring/HaloRingButtonsPanel.h"
#include "ui/devices/ring/HaloRingLEDGridComponent.h"
#include "ui/devices/ring/HaloRingTapPanel.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::String allDark = "45." + juce::String::repeatedString (".", 60);

/** The grid's LEDs as rows of o (lit) and . (dark), as the patterns are written. */
juce::String ledRows (HaloRingLEDGridComponent& grid)
{
    juce::String rows;

    for (int i = 0; i < HaloRingLEDGridComponent::numLeds; ++i)
        rows << (grid.getLed (i).getState() ? "o" : ".") << ((i % 9 == 8 && i < 44) ? " " : "");

    return rows;
}

/** A grid that counts what it writes, changed or not. */
struct CountingGrid final : public HaloRingLEDGridComponent
{
    void setOutputValue (juce::var value) override
    {
        ++writes;
        HaloRingLEDGridComponent::setOutputValue (value);
    }

    int writes = 0;
};

/** Counts the changes of a node's OutputValue. */
struct ChangeCounter final : public juce::ValueTree::Listener
{
    explicit ChangeCounter (juce::ValueTree n) : node (std::move (n)) { node.addListener (this); }
    ~ChangeCounter() override { node.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        if (property == IDs::OutputValue)
            ++changes;
    }

    juce::ValueTree node;
    int changes = 0;
};

/** A grid editing a DEVICEFEEDBACKOUTPUT node that holds the all-dark value, laid out at the editors' width. */
class HaloRingLEDGridTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        node.setProperty (IDs::OutputValue, allDark, nullptr);
        grid.setNode (node);
        grid.setSize (450, 60);
    }

    juce::String stored() const { return node[IDs::OutputValue].toString(); }

    /** A press and release on the LED without moving: the grid hears it through its mouse listener. */
    void click (int led)
    {
        auto& cell = grid.getLed (led);
        grid.mouseUp (testing_support::mouseEventOn (cell, { 5.0f, 5.0f }));
    }

    /** A stroke over the LEDs in order, each drag delivered twice as the framework does, then the release. */
    void stroke (std::initializer_list<int> leds)
    {
        for (auto led : leds)
        {
            auto& cell = grid.getLed (led);
            const auto event =
                testing_support::mouseEventOn (cell, { 5.0f, 5.0f }).withNewPosition (juce::Point<float> (4.0f, 6.0f));
            cell.mouseDrag (event); // handed on to the grid
            grid.mouseDrag (event); // and heard by the grid as a listener
        }

        const auto& last = grid.getLed (*(leds.end() - 1));
        const auto now = juce::Time::getCurrentTime();
        grid.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 4.0f, 6.0f }, {},
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation,
                                        juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                        juce::MouseInputSource::defaultTiltY, const_cast<HaloLEDComponent*> (&last),
                                        const_cast<HaloLEDComponent*> (&last), now, { 0.0f, 0.0f }, now, 1, true));
    }

    juce::ValueTree node { IDs::DEVICEFEEDBACKOUTPUT };
    CountingGrid grid;
};
} // namespace

TEST_F (HaloRingLEDGridTest, TheValueIsTheFrameworksBlockTextOfTheLedsRowByRow)
{
    EXPECT_EQ (allDark.length(), 63);

    // LED 0 (top left) is bit 0 of byte 0: payload character 0 takes the 6-bit value 1, "A".
    click (0);
    EXPECT_TRUE (grid.getLed (0).getState());
    EXPECT_EQ (stored(), "45.A" + juce::String::repeatedString (".", 59));

    // Byte 1 begins at bit 8: bits 6 to 11 hold it at their third place, value 4, "D".
    click (0);
    click (1);
    EXPECT_EQ (stored(), "45..D" + juce::String::repeatedString (".", 58));

    // The last LED, byte 44, is bits 352 to 359: character 58 holds bits 348 to 353, where it is the fifth, 16 ("P").
    click (1);
    EXPECT_EQ (stored(), allDark) << "a click toggles the LED back";
    click (44);
    EXPECT_EQ (stored(), "45." + juce::String::repeatedString (".", 58) + "P.");

    juce::MemoryBlock read;
    ASSERT_TRUE (read.fromBase64Encoding (stored()));
    ASSERT_EQ (read.getSize(), 45u);
    EXPECT_EQ (static_cast<const std::uint8_t*> (read.getData())[44], 1);
}

TEST_F (HaloRingLEDGridTest, ADigitWritesOncePerChangedLedAndOnceMoreAndClearWritesOnlyChanges)
{
    ChangeCounter counter (node);

    grid.applyDigit (8);
    EXPECT_EQ (ledRows (grid), "...ooo... ...o.o... ...ooo... ...o.o... ...ooo...");
    EXPECT_EQ (grid.writes, 14);
    EXPECT_EQ (counter.changes, 13);

    grid.applyDigit (8);
    EXPECT_EQ (grid.writes, 15) << "only the final write";
    EXPECT_EQ (counter.changes, 13);

    // From 8 to 0 only the middle LED goes out.
    grid.getDigitButton (0).triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (ledRows (grid), "...ooo... ...o.o... ...o.o... ...o.o... ...ooo...");
    EXPECT_EQ (grid.writes, 17);

    grid.clearLeds();
    EXPECT_EQ (stored(), allDark);
    EXPECT_EQ (grid.writes, 17 + 12);

    grid.writes = 0;
    grid.getClearButton().triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (grid.writes, 0) << "Clear on a dark grid writes nothing";

    grid.applyDigit (10);
    grid.applyShape (-1);
    EXPECT_EQ (grid.writes, 0) << "no such pattern";
}

TEST_F (HaloRingLEDGridTest, TheButtonsAndPatternsAreTheTablesOnes)
{
    for (int digit = 0; digit < 10; ++digit)
        EXPECT_EQ (grid.getDigitButton (digit).getButtonText(), juce::String (digit));

    const char* const shapes[] = { "Heart", "Square", "Diamond", "Triangle", "Face", "Stripes" };
    const char* const shapeRows[] = {
        "...o.o... ..o.o.o.. ..o...o.. ...o.o... ....o....", "..ooooo.. ..o...o.. ..o...o.. ..o...o.. ..ooooo..",
        "....o.... ...o.o... ..o...o.. ...o.o... ....o....", "....o.... ...o.o... ..o...o.. .o.....o. ooooooooo",
        "..ooooo.. .o.o.o.o. .o..o..o. .o.ooo.o. ..ooooo..", "o.o.o.o.o o.o.o.o.o o.o.o.o.o o.o.o.o.o o.o.o.o.o",
    };

    for (int shape = 0; shape < 6; ++shape)
    {
        auto& button = grid.getShapeButton (shape);
        EXPECT_EQ (button.getButtonText(), shapes[shape]);
        button.triggerClick();
        testing_support::pumpMessages();
        EXPECT_EQ (ledRows (grid), shapeRows[shape]) << shapes[shape];
    }

    const char* const digitRows[] = {
        "...ooo... ...o.o... ...o.o... ...o.o... ...ooo...", "....o.... ...oo.... ....o.... ....o.... ...ooo...",
        "...ooo... .....o... ...ooo... ...o..... ...ooo...", "...ooo... .....o... ....oo... .....o... ...ooo...",
        "...o.o... ...o.o... ...ooo... .....o... .....o...", "...ooo... ...o..... ...ooo... .....o... ...ooo...",
        "...ooo... ...o..... ...ooo... ...o.o... ...ooo...", "...ooo... .....o... .....o... .....o... .....o...",
        "...ooo... ...o.o... ...ooo... ...o.o... ...ooo...", "...ooo... ...o.o... ...ooo... .....o... ...ooo...",
    };

    for (int digit = 0; digit < 10; ++digit)
    {
        grid.applyDigit (digit);
        EXPECT_EQ (ledRows (grid), digitRows[digit]) << digit;
    }
}

TEST_F (HaloRingLEDGridTest, AStrokeSwitchesAsItsFirstLedDecidesAndEachLedOnce)
{
    // Begun on a dark LED: every LED it passes lights, the one it crosses twice included only once.
    stroke ({ 0, 1, 2, 1, 10 });
    EXPECT_EQ (ledRows (grid), "ooo...... .o....... ......... ......... .........");

    // Begun on a lit LED: the lit ones it crosses go out, the dark ones stay dark.
    stroke ({ 1, 3, 10, 19 });
    EXPECT_EQ (ledRows (grid), "o.o...... ......... ......... ......... .........");

    // A plain click toggles exactly the LED clicked.
    click (3);
    EXPECT_EQ (ledRows (grid), "o.oo..... ......... ......... ......... .........");

    // A release away from every LED (on a digit button) changes nothing.
    grid.mouseUp (testing_support::mouseEventOn (grid.getDigitButton (4), { 2.0f, 2.0f }));
    EXPECT_EQ (ledRows (grid), "o.oo..... ......... ......... ......... .........");
}

TEST_F (HaloRingLEDGridTest, AStoredValueShowsAndOnlyA45ByteOneIsRead)
{
    HaloRingLEDGridComponent other;
    juce::ValueTree otherNode (IDs::DEVICEFEEDBACKOUTPUT);
    other.setNode (otherNode);
    other.applyDigit (3);
    const auto three = otherNode[IDs::OutputValue].toString();

    // A stored value in the grid's own form shows, and what the LEDs write back leaves it as it is.
    node.setProperty (IDs::OutputValue, three, nullptr);
    ChangeCounter counter (node);
    grid.displayOutputValue (three);
    EXPECT_EQ (ledRows (grid), "...ooo... .....o... ....oo... .....o... ...ooo...");
    EXPECT_EQ (stored(), three);
    EXPECT_EQ (counter.changes, 0);

    // Any non-zero byte shows as lit, and a change writes the grid's own form.
    juce::MemoryBlock bytes (45, true);
    static_cast<std::uint8_t*> (bytes.getData())[4] = 0x80;
    grid.displayOutputValue (bytes.toBase64Encoding());
    EXPECT_EQ (ledRows (grid), "....o.... ......... ......... ......... .........");

    // A text without "." leaves the grid as it was.
    grid.writes = 0;
    grid.displayOutputValue ("nothing");
    EXPECT_EQ (ledRows (grid), "....o.... ......... ......... ......... .........");
    EXPECT_EQ (grid.writes, 0);

    // Lengths other than 45, however large or negative, show all dark, and the lit LED going out writes that.
    for (const auto* text : { "44.AAAA", "99999999999.A", "-5.A", "2147483647.", "45.A" })
    {
        grid.applyDigit (1);
        grid.displayOutputValue (juce::String (text));
        const auto expected = juce::String (text) == "45.A" ? "o........ ......... ......... ......... ........."
                                                            : "......... ......... ......... ......... .........";
        EXPECT_EQ (ledRows (grid), expected) << text;
        EXPECT_EQ (grid.getLedBlock().getSize(), 45u) << text;
    }

    EXPECT_EQ (stored(), "45.A" + juce::String::repeatedString (".", 59));
}

TEST_F (HaloRingLEDGridTest, TheLayoutCentresTheLedsBetweenTheDigitsAndTheShapes)
{
    // The LEDs start at (450 - 106) / 2 = 172: 10-pixel squares 2 apart.
    EXPECT_EQ (grid.getLed (0).getBounds(), juce::Rectangle<int> (172, 0, 10, 10));
    EXPECT_EQ (grid.getLed (10).getBounds(), juce::Rectangle<int> (184, 12, 10, 10));
    EXPECT_EQ (grid.getLed (44).getBounds(), juce::Rectangle<int> (268, 48, 10, 10));

    // Left: 162 wide; "Clear" on top, then digits 30.8 wide, 2 apart, in two rows of five.
    EXPECT_EQ (grid.getClearButton().getBounds(), juce::Rectangle<int> (0, 0, 162, 15));
    EXPECT_EQ (grid.getDigitButton (0).getBounds(), juce::Rectangle<int> (0, 17, 31, 15));
    EXPECT_EQ (grid.getDigitButton (4).getBounds(), juce::Rectangle<int> (131, 17, 31, 15));
    EXPECT_EQ (grid.getDigitButton (6).getBounds(), juce::Rectangle<int> (33, 34, 31, 15));

    // Right: from 288 to 440, two 75-pixel shapes to a row.
    EXPECT_EQ (grid.getShapeButton (0).getBounds(), juce::Rectangle<int> (288, 0, 75, 15));
    EXPECT_EQ (grid.getShapeButton (1).getBounds(), juce::Rectangle<int> (365, 0, 75, 15));
    EXPECT_EQ (grid.getShapeButton (5).getBounds(), juce::Rectangle<int> (365, 34, 75, 15));

    // Too low for the grid: the last row is cut.
    grid.setSize (450, 55);
    EXPECT_EQ (grid.getLed (44).getBounds(), juce::Rectangle<int> (244, 48, 7, 7)) << "7-pixel cells 2 apart";

    grid.setSize (450, 60);
    grid.applyDigit (8);
    const auto image = testing_support::renderComponent (grid);
    testing_support::saveTestImage (image, "halo-ring-led-grid-digit-8");
    EXPECT_EQ (testing_support::countPixels (image, grid.getLed (3).getBounds(), juce::Colours::white), 100);
    EXPECT_EQ (testing_support::countPixels (image, grid.getLed (0).getBounds(), getThemedColour (23, 37)), 100);
}

//==============================================================================
TEST (HaloRingButtonsPanel, TheHeldButtonAloneTakesThePressedColour)
{
    for (int theme : { 0, 1 })
    {
        testing_support::ThemeScope scope (theme);
        HaloRingButtonsPanel panel;
        panel.refreshColours();
        EXPECT_EQ (panel.getPressedColour(), getColourForId (42));
        EXPECT_EQ (panel.getFillColour(), isLightTheme() ? getColourForId (22) : getColourForId (32));
        EXPECT_EQ (panel.getLetterColour(), isLightTheme() ? getColourForId (28) : getColourForId (39));
    }

    HaloRingButtonsPanel panel;
    panel.setSize (150, 220);
    EXPECT_EQ (panel.getPreferredWidth(), 150);
    const auto picture = HaloRingButtonsPanel::layoutPicture (panel.getContentArea());
    // 150 wide: a 110-pixel box 121 high, 20 in from the left.
    EXPECT_EQ (picture.box, juce::Rectangle<int> (20, 23 + 20 + (157 - 121) / 2, 110, 121));

    const auto pixelsIn = [&] (int button, juce::Colour colour)
    {
        const auto image = testing_support::renderComponent (panel);
        return testing_support::countPixels (image, picture.buttons[(size_t) button].getBounds().toNearestInt(),
                                             colour);
    };

    const auto pressed = panel.getPressedColour(), fill = panel.getFillColour();
    const auto middle = picture.buttons[1].getBounds().toNearestInt();
    // The middle of B's top edge, where its outline (when released) is drawn.
    const auto topEdge = [&]
    { return testing_support::renderComponent (panel).getPixelAt (middle.getCentreX(), middle.getY()); };

    panel.setButtonState (1, true);
    panel.setButtonState (3, true); // no such button
    EXPECT_TRUE (panel.isButtonPressed (1));
    EXPECT_GT (pixelsIn (1, pressed), 50);
    EXPECT_EQ (pixelsIn (0, pressed), 0);
    EXPECT_EQ (pixelsIn (2, pressed), 0);
    EXPECT_GT (pixelsIn (0, fill), 50);
    EXPECT_GT (pixelsIn (2, fill), 50);
    EXPECT_LE (topEdge().getBrightness(), juce::jmax (pressed.getBrightness(), fill.getBrightness())) << "no outline";
    testing_support::saveTestImage (testing_support::renderComponent (panel), "halo-ring-buttons-b-held");

    panel.setButtonState (1, false);
    EXPECT_EQ (pixelsIn (1, pressed), 0);
    EXPECT_GT (pixelsIn (1, fill), 50);
    EXPECT_GT (topEdge().getBrightness(), fill.getBrightness() + 0.02f) << "released, B gets its lighter outline back";
}

TEST (HaloRingButtonsPanel, TheOutlineIsTheFillTakenTwoSeventhsToWhite)
{
    // 255 - (255 - v) x 5 / 7, cut: 0 -> 73, 100 -> 145, 255 -> 255; alpha kept.
    EXPECT_EQ (HaloRingButtonsPanel::outlineColourFor (juce::Colour (0xc80064ffu)), juce::Colour (0xc84991ffu));
}

//==============================================================================
namespace
{
/** How many of the tap panel's squares are drawn at full strength: their left edges on the middle row. */
int litSquares (HaloRingTapPanel& panel)
{
    const auto image = testing_support::renderComponent (panel);
    const auto square = HaloRingTapPanel::getSquareArea (panel.getContentArea());
    const auto colour = getThemedColour (41, 20);
    const auto y = square.getCentreY();
    int count = 0;

    for (int x = square.getX(); x < square.getCentreX(); ++x)
        if (image.getPixelAt (x, y) == colour)
            ++count;

    return count;
}

class HaloRingTapPanelTest : public EngineTest
{
};
} // namespace

TEST_F (HaloRingTapPanelTest, ATapLightsSquaresByItsRootAndTheyGoOutBy18Ticks)
{
    HaloRingTapPanel panel (clock);
    panel.setSize (186, 230);
    EXPECT_EQ (panel.getPreferredWidth(), 186);
    EXPECT_EQ (panel.getPanelTitle(), "Tap");
    EXPECT_EQ (litSquares (panel), 0);

    panel.addTapSignal (0.25f);
    EXPECT_FLOAT_EQ (panel.getTapLevel(), 0.5f);
    EXPECT_EQ (litSquares (panel), 9) << "fractions 1/20 to 9/20 are below 0.5";
    testing_support::saveTestImage (testing_support::renderComponent (panel), "halo-ring-tap");

    // A weaker tap, or a negative one, leaves the level.
    panel.addTapSignal (0.01f);
    panel.addTapSignal (-1.0f);
    EXPECT_FLOAT_EQ (panel.getTapLevel(), 0.5f);

    for (int tick = 1; tick <= 17; ++tick)
        advance (HaloRingTapPanel::tickIntervalMs);

    EXPECT_GT (panel.getTapLevel(), 0.0f) << "0.5 x 0.8^17 is not below 0.01";
    advance (HaloRingTapPanel::tickIntervalMs);
    EXPECT_EQ (panel.getTapLevel(), 0.0f) << "0.5 x 0.8^18 is";
    EXPECT_EQ (litSquares (panel), 0);
}
