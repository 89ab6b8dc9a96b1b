/*
 * Types into the whole-number and decimal boxes as a user would, and checks three things together:
 * the number stored in the box's value, the text its label shows, and the message in the callout.
 * Text goes through the editor's filter, is read as one whole number, rounded for a decimal box,
 * and then held against the range. Text that fails on the way leaves the stored number in place,
 * brings its text back and, unless it is blank, says why. Many tables run on one box without a
 * reset, so a refused row expects the number of the row before. Some texts go straight to
 * textEdited, because the editor would not let them through.
 */
#include "ui/look/NumberBox.h"
#include "ui/look/WidgetTest.h"

#include <limits>

using namespace testing_support;

namespace
{
class NumberBoxes : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The base class is set up first, since show needs its window. The two boxes lie apart, so
        // each can be clicked and take focus by itself.
        show (integer, { 10, 10, 80, 24 });
        show (decimal, { 10, 50, 80, 24 });
    }

    /** Types the text into the box and ends the edit by moving focus away. */
    void typeAndLeave (juce::Label& label, const juce::String& text)
    {
        typeInto (label, text);
        moveFocusAway();
        // The value tells its listeners through messages, so they are handled before anything is
        // checked.
        pumpMessages();
    }

    IntegerNumberBox integer;
    FloatNumberBox decimal;
};

/** Exposes the range message, which typing cannot reach for the widest range. */
struct WideFloatBox : FloatNumberBox
{
    using FloatNumberBox::getRangeErrorText;
};

/** A decimal box of another precision. */
struct ThreeDecimalsBox : FloatNumberBox
{
    ThreeDecimalsBox() { decimalPlaces = 3; }
};
} // namespace

TEST_F (NumberBoxes, ANewBoxShowsNothingUntilItIsGivenANumber)
{
    EXPECT_EQ (integer.label.getText(), "");
    EXPECT_EQ (decimal.label.getText(), "");
    // The value is already the integer 0 while the label is empty, so an empty label does not mean
    // that there is no value.
    EXPECT_TRUE (integer.value.getValue().isInt());
    EXPECT_EQ ((int) integer.value.getValue(), 0);

    integer.setValue (5);
    decimal.setValue (0.5f);
    pumpMessages();
    EXPECT_EQ (integer.label.getText(), "5");
    EXPECT_EQ (decimal.label.getText(), "0.50");
    // Set from a float, the number is still kept as a double, the type that the later tests
    // compare exactly.
    EXPECT_TRUE (decimal.value.getValue().isDouble());

    decimal.value = 3; // an integer written from outside still shows two decimals
    pumpMessages();
    EXPECT_EQ (decimal.label.getText(), "3.00");

    EXPECT_EQ (integer.getMinimum(), std::numeric_limits<int>::min());
    EXPECT_EQ (decimal.getMaximum(), std::numeric_limits<float>::max());
    EXPECT_EQ (integer.label.getBounds(), integer.getLocalBounds());
}

TEST_F (NumberBoxes, AMidiBoxTakesNumbersFrom0To127AndRefusesOthersWithTheNumberBack)
{
    juce::ValueTree output ("MAPPINGOUTPUT");
    output.setProperty ("Note", 60, nullptr);
    integer.value.referTo (output.getPropertyAsValue ("Note", nullptr));
    // The empty text asks for the general message built from the two limits; a text given here is
    // shown in its place.
    integer.setRange (0, 127, {});
    pumpMessages();
    ASSERT_EQ (integer.label.getText(), "60");

    const struct
    {
        const char* typed;
        int stored;
        const char* message;
    } cases[] = {
        { "0127", 127, "" },
        { "128", 127, "Values must be between 0 and 127" },
        { "007", 7, "" },
        { "00", 0, "" },
        { "-1", 0, "Values must be between 0 and 127" },
        { "-", 0, "\"-\" is not a whole number, so the box keeps 0" },
        { "", 0, "" }, // nothing typed: the number comes back, nothing said
        { "99", 99, "" },
        { "9999999999", 99, "Values must be between 0 and 127" },
    };

    for (auto& c : cases)
    {
        typeAndLeave (integer.label, c.typed);
        EXPECT_EQ ((int) output["Note"], c.stored) << c.typed;
        EXPECT_EQ (integer.label.getText(), juce::String (c.stored)) << c.typed;
        EXPECT_EQ (takeCalloutMessage(), c.message) << c.typed;
    }

    integer.setRange (0, 127, "MIDI note values must be between 0 and 127");
    enter (integer.label, "200");
    EXPECT_EQ (takeCalloutMessage(), "MIDI note values must be between 0 and 127");
    EXPECT_EQ ((int) output["Note"], 99);
}

// The box still has its full default range, so the limit that a too large number is cut to lies
// inside it and is stored without a message. With a narrower range the same text is refused.
TEST_F (NumberBoxes, IntegersBeyond32BitsReadAsTheNearestLimit)
{
    typeAndLeave (integer.label, "9999999999");
    EXPECT_EQ ((int) integer.value.getValue(), std::numeric_limits<int>::max());
    EXPECT_EQ (integer.label.getText(), "2147483647");
    EXPECT_EQ (takeCalloutMessage(), "");

    // Passed in directly: the editor takes ten characters, and the lowest number these can write,
    // -999999999, is still above the lower limit.
    integer.textEdited ("-99999999999999");
    EXPECT_EQ ((int) integer.value.getValue(), std::numeric_limits<int>::min());
}

TEST_F (NumberBoxes, TheEditorTakesTenCharactersOfDigitsAndSignsOnly)
{
    // Letters, spaces and the point are dropped before the ten characters are counted, so
    // 1234-56789 fits whole and the last three digits are cut off. A minus in the middle gets
    // through, as the filter looks at characters and not at their order; it is caught when the
    // edit ends.
    typeInto (integer.label, "12a 3.4-56789012");
    ASSERT_NE (integer.label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (integer.label.getCurrentTextEditor()->getText(), "1234-56789");
    EXPECT_EQ (integer.label.getCurrentTextEditor()->getJustificationType(), juce::Justification::centred);
    moveFocusAway();
    EXPECT_EQ (takeCalloutMessage(), "\"1234-56789\" is not a whole number, so the box keeps 0");

    // A decimal box takes a plus sign too, which it reads as no sign.
    typeInto (decimal.label, "-0.5e+3, 1234567");
    ASSERT_NE (decimal.label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (decimal.label.getCurrentTextEditor()->getText(), "-0.5+31234");
    moveFocusAway();
}

// What a decimal box shows is what it stores: the typed number rounded, as decimal digits, half away from zero, to the
// box's own decimals.
TEST_F (NumberBoxes, ADecimalBoxStoresTheNumberItShowsToItsOwnDecimals)
{
    // The same texts go into a box of three decimals, to show that the rounding follows each box's
    // own setting and not a fixed two places.
    ThreeDecimalsBox finer;
    show (finer, { 10, 90, 80, 24 });

    const struct
    {
        const char* typed;
        double stored;
        const char* shown;
        double storedByThree;
        const char* shownByThree;
    } cases[] = {
        { "12.345", 12.35, "12.35", 12.345, "12.345" },
        { "0.333", 0.33, "0.33", 0.333, "0.333" },
        { "1.005", 1.01, "1.01", 1.005, "1.005" }, // 1.00499999... as a double
        { "2.675", 2.68, "2.68", 2.675, "2.675" }, // 2.67499999... as a double
        { "0.1234", 0.12, "0.12", 0.123, "0.123" },
        { "0.9995", 1.0, "1.00", 1.0, "1.000" }, // rounded up into the next whole
        { "-12.345", -12.35, "-12.35", -12.345, "-12.345" },
        { "-0.004", 0.0, "0.00", -0.004, "-0.004" }, // no minus zero
        { "+99.999", 100.0, "100.00", 99.999, "99.999" },
        { "7", 7.0, "7.00", 7.0, "7.000" },
        { ".5", 0.5, "0.50", 0.5, "0.500" },
        { "16777217.5", 16777218.0, "16777218.00", 16777218.0, "16777218.000" }, // as single precision holds it
    };

    for (auto& c : cases)
    {
        typeAndLeave (decimal.label, c.typed);
        EXPECT_EQ ((double) decimal.value.getValue(), c.stored) << c.typed;
        EXPECT_EQ (decimal.label.getText(), c.shown) << c.typed;

        typeAndLeave (finer.label, c.typed);
        EXPECT_EQ ((double) finer.value.getValue(), c.storedByThree) << c.typed;
        EXPECT_EQ (finer.label.getText(), c.shownByThree) << c.typed;
        EXPECT_EQ (takeCalloutMessage(), "") << c.typed;
    }
}

TEST_F (NumberBoxes, ADecimalBoxTakesNumbersInItsRangeAndShowsTwoDecimals)
{
    // The limits are inclusive, and the rounded number is what is held against them: 1.004 becomes
    // 1.00 and passes, while 1.005 becomes 1.01 and is refused, leaving the 1.00 already stored.
    decimal.setRange (0.0f, 1.0f, {});
    decimal.setValue (0.5f);
    pumpMessages();

    const struct
    {
        const char* typed;
        double stored;
        const char* shown;
        const char* message;
    } cases[] = {
        { "0.333", 0.33, "0.33", "" },
        { "2.5", 0.33, "0.33", "Values must be between 0 and 1" },
        { "1", 1.0, "1.00", "" },
        { ".25", 0.25, "0.25", "" },
        { "-.5", 0.25, "0.25", "Values must be between 0 and 1" },
        { "1.004", 1.0, "1.00", "" },                               // 1.00 as stored
        { "1.005", 1.0, "1.00", "Values must be between 0 and 1" }, // 1.01 as stored
        { "0.", 0.0, "0.00", "" },
        { "", 0.0, "0.00", "" }, // nothing typed: the number comes back, nothing said
    };

    for (auto& c : cases)
    {
        typeAndLeave (decimal.label, c.typed);
        EXPECT_EQ ((double) decimal.value.getValue(), c.stored) << c.typed;
        EXPECT_EQ (decimal.label.getText(), c.shown) << c.typed;
        EXPECT_EQ (takeCalloutMessage(), c.message) << c.typed;
    }
}

TEST_F (NumberBoxes, ADecimalBoxKeepsItsNumberForTextThatIsNoNumberAndSaysSo)
{
    // With this range, texts such as --5 or +-2 would be out of bounds if they were read as
    // numbers at all; the message shows that they are turned down as text first.
    decimal.setRange (-1.0f, 1.0f, {});

    // What the editor takes (signs, points) and what other text may hold (a comma, spaces): only a whole text that
    // writes one number is stored, a plus before it read as no sign; anything else keeps the number, and says so.
    const struct
    {
        const char* text;
        double stored;
        bool said;
    } cases[] = {
        { ".", 0.75, true },      { "-", 0.75, true },      { "-.", 0.75, true },      { "+", 0.75, true },
        { ",", 0.75, true },      { ",5", 0.75, true },     { "0,5", 0.75, true },     { "--5", 0.75, true },
        { "+-2", 0.75, true },    { "1.+1.5", 0.75, true }, { "+ -0.25", 0.75, true }, { ".5-3", 0.75, true },
        { "1..2", 0.75, true },   { " ", 0.75, false },     { " +0.5 ", 0.5, false },  { "+.5", 0.5, false },
        { "-.25", -0.25, false }, { "1.", 1.0, false },     { "0", 0.0, false },
    };

    for (auto& c : cases)
    {
        // Every row starts again from 0.75, which no row writes, so a kept number can't be
        // mistaken for a stored one. It is exact in binary, so the float set here equals the
        // double expected.
        decimal.setValue (0.75f);
        pumpMessages();
        decimal.textEdited (c.text);
        EXPECT_EQ ((double) decimal.value.getValue(), c.stored) << "'" << c.text << "'";
        // No messages are handled since textEdited, so the label has to be brought up to date
        // within that call.
        EXPECT_EQ (decimal.label.getText(), juce::String (c.stored, 2)) << "'" << c.text << "'";
        EXPECT_EQ (takeCalloutMessage(),
                   c.said ? "\"" + juce::String (c.text).trim() + "\" is not a number, so the box keeps 0.75" : "")
            << "'" << c.text << "'";
    }
}

TEST_F (NumberBoxes, ADoubleClickSelectsTheWholeNumberAndWhatIsTypedThenIsWhatIsShownAndStored)
{
    // The README's gesture, with the mouse and the keyboard through the window: double-click the box, type, Return.
    juce::ValueTree output ("MAPPINGOUTPUT", { { "OutputValue", 1.0 }, { "Note", 60 } });
    decimal.value.referTo (output.getPropertyAsValue ("OutputValue", nullptr));
    // Infinite limits mean no bound, so in the decimal rows a refusal can come from the text
    // alone.
    decimal.setRange (-std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), {});
    integer.value.referTo (output.getPropertyAsValue ("Note", nullptr));
    integer.setRange (0, 127, "MIDI note values must be between 0 and 127");
    pumpMessages();

    // The ASSERT inside makes this return early from the lambda alone, and needs it to return
    // nothing; the test itself goes on with the next checks.
    const auto doubleClickTypeAndReturn = [this] (juce::Label& label, const juce::String& typed)
    {
        const auto shownBefore = label.getText();
        doubleClick (label);
        // The editor exists just while the label is being edited, so it is fetched after the
        // double click and not used once Return is sent.
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << "a double-click opens the editor";
        EXPECT_EQ (editor->getHighlightedText(), shownBefore) << "with the whole number selected";

        // Typing replaces the selection; nothing typed is the selection deleted.
        pressKeys (typed.isEmpty() ? juce::Array<juce::KeyPress> { juce::KeyPress (juce::KeyPress::backspaceKey) }
                                   : keysOf (typed));
        pressKeys ({ juce::KeyPress (juce::KeyPress::returnKey) });
        // Return takes effect through the message loop, so this waits for the edit to end, up to a
        // limit that keeps a stuck editor from hanging the test.
        testing_support::runMessageLoopUntil ([&] { return ! label.isBeingEdited(); }, 2000);
        EXPECT_FALSE (label.isBeingEdited());
    };

    const struct
    {
        const char* typed;
        double stored;
        const char* shown;
        const char* message;
    } decimals[] = {
        { "+1.5", 1.5, "1.50", "" },
        { "+-2", 1.5, "1.50", "\"+-2\" is not a number, so the box keeps 1.50" },
        { "-2", -2.0, "-2.00", "" },
        { "1.+1.5", -2.0, "-2.00", "\"1.+1.5\" is not a number, so the box keeps -2.00" },
        { ".", -2.0, "-2.00", "\".\" is not a number, so the box keeps -2.00" },
        { "-", -2.0, "-2.00", "\"-\" is not a number, so the box keeps -2.00" },
        { "-.5", -0.5, "-0.50", "" },
        { "3.", 3.0, "3.00", "" },
        { "0.333", 0.33, "0.33", "" },
        { "", 0.33, "0.33", "" },
    };

    for (auto& c : decimals)
    {
        doubleClickTypeAndReturn (decimal.label, c.typed);
        EXPECT_EQ ((double) output["OutputValue"], c.stored) << c.typed;
        EXPECT_EQ (decimal.label.getText(), c.shown) << c.typed;
        EXPECT_EQ (takeCalloutMessage(), c.message) << c.typed;
    }

    const struct
    {
        const char* typed;
        int stored;
        const char* message;
    } integers[] = {
        { "74", 74, "" },
        { "-", 74, "\"-\" is not a whole number, so the box keeps 74" },
        { "1-2", 74, "\"1-2\" is not a whole number, so the box keeps 74" },
        { "128", 74, "MIDI note values must be between 0 and 127" },
        { "-5", 74, "MIDI note values must be between 0 and 127" },
        { "0", 0, "" },
    };

    for (auto& c : integers)
    {
        doubleClickTypeAndReturn (integer.label, c.typed);
        EXPECT_EQ ((int) output["Note"], c.stored) << c.typed;
        EXPECT_EQ (integer.label.getText(), juce::String (c.stored)) << c.typed;
        EXPECT_EQ (takeCalloutMessage(), c.message) << c.typed;
    }
}

TEST_F (NumberBoxes, AnEndWithoutABoundIsNeverToldAsInfinity)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    WideFloatBox box;

    const struct
    {
        float minimum, maximum;
        const char* message;
    } cases[] = {
        { -inf, inf, "Type a number, such as 0.5" },
        { 0.0f, inf, "Values must be 0 or more" },
        { -inf, 1.5f, "Values must be 1.5 or less" },
        { -2.0f, 1.5f, "Values must be between -2 and 1.5" },
    };

    for (auto& c : cases)
    {
        box.setRange (c.minimum, c.maximum, {});
        EXPECT_EQ (box.getRangeErrorText(), c.message) << c.minimum << " " << c.maximum;
    }

    // Seen by a performer: a number below a lower bound with no upper one.
    decimal.setRange (0.0f, inf, {});
    // Goes through the edit itself, to show that the callout carries the same text that
    // getRangeErrorText builds.
    decimal.textEdited ("-3");
    EXPECT_EQ (takeCalloutMessage(), "Values must be 0 or more");
}

TEST_F (NumberBoxes, TheWidestDecimalRangeIsToldInScientificForm)
{
    WideFloatBox box;
    // The default range ends at the largest finite floats, not at infinity, so both ends are
    // named, with six significant digits.
    EXPECT_EQ (box.getRangeErrorText(), "Values must be between -3.40282e+38 and 3.40282e+38");
}

TEST_F (NumberBoxes, ColoursFollowTheTheme)
{
    for (int theme : { 0, 1 })
    {
        // The boxes were made before the theme changes, so their labels have to take new colours
        // and not keep those from construction.
        useTheme (theme);

        for (auto* label : std::initializer_list<juce::Label*> { &integer.label, &decimal.label })
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), getThemedColour (41, 20)) << theme;
            EXPECT_EQ (label->findColour (juce::Label::textWhenEditingColourId), getThemedColour (41, 20));
            EXPECT_EQ (label->findColour (juce::Label::outlineColourId), getThemedColour (41, 20)) << theme;
            // Clear backgrounds, also while editing, let whatever lies behind the box show through
            // in either theme.
            EXPECT_EQ (label->findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack);
            EXPECT_EQ (label->findColour (juce::Label::backgroundWhenEditingColourId), juce::Colours::transparentBlack);
        }
    }
}
