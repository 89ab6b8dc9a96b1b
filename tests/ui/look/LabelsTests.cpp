/*
 * Checks the text widgets through the values they report and the pixels they draw. Each test shows
 * or renders a widget, acts on it as a user or the program would, and reads the result back. For
 * an address, typed text passes from the label to a juce::Value, in the fixture one bound to a
 * tree property, and writes from outside reach the label once messages are pumped. A refused entry
 * restores the previous text and raises a callout.
 */
#include "support/ThemeScope.h"
#include "ui/look/ErrorCallout.h"
#include "ui/look/IPAddressLabel.h"
#include "ui/look/Labels.h"
#include "ui/look/TextBox.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{

// Counts the pixels with some opacity, whatever their colour, so the image has to stay transparent
// where nothing is painted. A position outside the image counts as undrawn, since JUCE returns
// transparent black there.
int countDrawnPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

    return count;
}

/** A text box that draws nothing but its text, to see the text's colour and extent. */
struct BareTextBox : TextBox
{
    // A style name without rules of its own leaves the colours set below alone, as the "Mine" box
    // shows in the style test.
    BareTextBox() : TextBox ("NoSuchStyle")
    {
        // A background or outline has opacity too, and countDrawnPixels would then count the box
        // itself as drawn.
        for (auto id : { backgroundColourId, outlineColourId })
            setColour (id, juce::Colours::transparentBlack);
        setColour (textColourId, juce::Colours::red);
    }
};
} // namespace

using Labels = WidgetTest;

TEST_F (Labels, ReadOnlyLabelsTakeTheirTextColourFromTheThemeUnlessKeptBlack)
{
    RegularLabel regular, blackRegular;
    BoldLabel bold, blackBold;
    PanelLabel panel;
    blackRegular.getProperties().set (LabelProperties::alwaysBlackText, true);
    blackBold.getProperties().set (LabelProperties::alwaysBlackText, true);

    for (auto* label : std::initializer_list<juce::Label*> { &regular, &blackRegular, &bold, &blackBold, &panel })
    {
        show (*label, { 0, 0, 100, 20 });
        EXPECT_FALSE (label->isEditable());
        EXPECT_EQ (label->getMinimumHorizontalScale(), 1.0f);
        EXPECT_EQ (label->getFont().getHeight(), 12.0f);
        EXPECT_EQ (label->getFont().isBold(), label != &regular && label != &blackRegular);
    }

    // Both panel colours are looked up here, before the loop selects a theme, so id 22 has to give
    // the same colour now as it will once theme 1 is on.
    const struct
    {
        int theme;
        juce::uint32 themed, panelText;
    } cases[] = { { 0, 0xffffffff, argb (getColourForId (40)) }, { 1, 0xff000000, argb (getColourForId (22)) } };

    for (auto& c : cases)
    {
        // The labels are not built or shown again, so they have to follow the switch by
        // themselves.
        useTheme (c.theme);
        EXPECT_EQ (argb (regular.findColour (juce::Label::textColourId)), c.themed) << c.theme;
        EXPECT_EQ (argb (bold.findColour (juce::Label::textColourId)), c.themed) << c.theme;
        EXPECT_EQ (argb (blackRegular.findColour (juce::Label::textColourId)), 0xff000000u) << c.theme;
        EXPECT_EQ (argb (blackBold.findColour (juce::Label::textColourId)), 0xff000000u) << c.theme;
        EXPECT_EQ (argb (panel.findColour (juce::Label::textColourId)), c.panelText) << c.theme;
    }
}

TEST_F (Labels, TextBoxTakesItsStyleColoursInEachThemeAndOtherStylesKeepTheirs)
{
    TextBox primary (StyleNames::textBoxPrimary), outlined (StyleNames::textBoxOutlined), other ("Mine");
    other.setColour (juce::Label::backgroundColourId, juce::Colours::green);

    for (auto* box : { &primary, &outlined, &other })
        show (*box, { 0, 0, 100, 20 });

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        // The first id serves the light theme and the second the dark one: ids 41 and 20 below
        // make the text black in theme 1 and white in theme 0.
        EXPECT_EQ (primary.findColour (juce::Label::backgroundColourId), getThemedColour (29, 37)) << theme;
        EXPECT_EQ (primary.findColour (juce::Label::outlineColourId), getThemedColour (35, 28)) << theme;
        EXPECT_EQ (outlined.findColour (juce::Label::backgroundColourId), juce::Colours::transparentBlack) << theme;
        EXPECT_EQ (outlined.findColour (juce::Label::outlineColourId), getThemedColour (41, 20)) << theme;
        EXPECT_EQ (outlined.findColour (juce::Label::outlineWhenEditingColourId), getColourForId (42)) << theme;
        EXPECT_EQ (outlined.findColour (juce::Label::textColourId), getThemedColour (41, 20)) << theme;
        EXPECT_EQ (other.findColour (juce::Label::backgroundColourId), juce::Colours::green) << theme;
    }

    // The loop has left theme 1 on, so id 29's colour is due, here with no theme switch or message
    // pump to bring it about.
    outlined.setStyle (StyleNames::textBoxPrimary);
    EXPECT_EQ (outlined.findColour (juce::Label::backgroundColourId), getThemedColour (29, 37)) << "at once";
    EXPECT_TRUE (primary.getFont().isItalic());
    EXPECT_EQ (primary.getFont().getHeight(), 12.0f);
}

TEST_F (Labels, TextBoxDrawsItsTextInGreyWhenItCannotBeEditedAndNeverPastItsMargins)
{
    BareTextBox box;
    box.setText ("Glove", juce::dontSendNotification);
    box.setBounds (0, 0, 100, 20);
    const auto textArea = juce::Rectangle<int> (0, 0, 100, 20);

    // Smoothed glyph edges blend with what lies behind them, so colours are compared by distance:
    // below 40 counts as present, above 100 as absent.
    const juce::Colour grey (0xff808080);
    auto image = renderComponent (box);
    EXPECT_LT (distanceToNearestPixel (image, textArea, juce::Colours::red), 40) << "editable: its text colour";
    EXPECT_GT (distanceToNearestPixel (image, textArea, grey), 100);

    box.setEditable (false);
    image = renderComponent (box);
    EXPECT_LT (distanceToNearestPixel (image, textArea, grey), 40) << "not editable: grey";
    EXPECT_GT (distanceToNearestPixel (image, textArea, juce::Colours::red), 100);

    // Columns 0 to 6 and 93 to 99 must stay empty, which leaves columns 7 to 92 for the text.
    // Pixels from column 60 on show that it is cut near the margin and not well before it.
    box.setText ("A name far too long for so small a box", juce::dontSendNotification);
    const auto longText = renderComponent (box);
    EXPECT_EQ (countDrawnPixels (longText, { 0, 0, 7, 20 }), 0) << "left margin";
    EXPECT_EQ (countDrawnPixels (longText, { 93, 0, 7, 20 }), 0) << "right margin";
    EXPECT_GT (countDrawnPixels (longText, { 60, 0, 33, 20 }), 0) << "ends in an ellipsis, up to the margin";

    // Two margins of 7 take 14 of the 15 pixels, and in the one left not even an ellipsis is
    // drawn.
    box.setSize (15, 20);
    EXPECT_EQ (countDrawnPixels (renderComponent (box), { 0, 0, 15, 20 }), 0) << "no room for text";
}

TEST_F (Labels, TextBoxOpensOnOneClickAndKeepsTypedTextWhenFocusMovesAway)
{
    TextBox box;
    show (box, { 10, 10, 120, 24 });

    typeInto (box, "Left hand");
    ASSERT_NE (box.getCurrentTextEditor(), nullptr);
    EXPECT_EQ (box.getCurrentTextEditor()->getJustificationType().getFlags(), juce::Justification::centredLeft);

    moveFocusAway();
    EXPECT_FALSE (box.isBeingEdited());
    EXPECT_EQ (box.getText(), "Left hand");
}

//==============================================================================
namespace
{
// Fixture with an address field and a tree property joined together, so a test can write at one
// end and look at the other.
class IPAddressEntry : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        show (entry, { 10, 10, 140, 24 });
        // The property is set first, so that binding picks up a real address. juce::Value tells
        // its listeners through a posted message, hence the pump before a test looks at the label.
        tree.setProperty ("Address", "10.0.0.1", nullptr);
        entry.value.referTo (tree.getPropertyAsValue ("Address", nullptr));
        pumpMessages();
    }

    IPAddressLabel<TextBox> entry;
    juce::ValueTree tree { "DEVICE" };
};
} // namespace

TEST_F (IPAddressEntry, AcceptsFourNumbersUpTo255AndRefusesAnythingElseWithTheOldTextBack)
{
    ASSERT_EQ (entry.label.getText(), "10.0.0.1") << "the bound property is shown";
    EXPECT_EQ (entry.label.getBounds(), entry.getLocalBounds());
    EXPECT_EQ (entry.label.getStyle(), StyleNames::textBoxPrimary);

    const struct
    {
        const char* typed;
        bool accepted;
    } cases[] = {
        { "192.168.1.1", true }, { "256.1.1.1", false }, { "1.2.3", false },   { " 1.2.3.4", false },
        { "1.2.3.4.5", false },  { "1..2.3", false },    { "a.b.c.d", false }, { "", false },
        { "01.002.3.4", true },  { "1.2.3.4 ", false },  { "10.0.0.1", true },
    };

    for (auto& c : cases)
    {
        const auto before = tree["Address"].toString();
        enter (entry.label, c.typed);
        pumpMessages();

        const auto expected = c.accepted ? juce::String (c.typed) : before;
        EXPECT_EQ (tree["Address"].toString(), expected) << c.typed;
        EXPECT_EQ (entry.label.getText(), expected) << c.typed;
        EXPECT_EQ (entry.getLastValidText(), expected) << c.typed;
        EXPECT_EQ (takeCalloutMessage(), c.accepted ? "" : "Must be a valid IP address") << c.typed;
    }
}

TEST_F (IPAddressEntry, FocusMovingAwayEndsTheEditAsReturnDoes)
{
    typeInto (entry.label, "172.16.0.9");
    moveFocusAway();
    pumpMessages();
    EXPECT_EQ (tree["Address"].toString(), "172.16.0.9");

    typeInto (entry.label, "172.16.0");
    moveFocusAway();
    pumpMessages();
    EXPECT_EQ (tree["Address"].toString(), "172.16.0.9");
    EXPECT_EQ (entry.label.getText(), "172.16.0.9");
    EXPECT_EQ (takeCalloutMessage(), "Must be a valid IP address");
}

TEST_F (IPAddressEntry, AnAddressWrittenFromOutsideIsShownAndBecomesTheFallbackEvenWhenInvalid)
{
    tree.setProperty ("Address", "my-router", nullptr); // an older project's text
    pumpMessages();
    EXPECT_EQ (entry.label.getText(), "my-router");
    EXPECT_EQ (entry.getLastValidText(), "my-router");

    enter (entry.label, "300.0.0.1");
    pumpMessages();
    EXPECT_EQ (entry.label.getText(), "my-router");
    EXPECT_EQ (tree["Address"].toString(), "my-router");
    EXPECT_EQ (takeCalloutMessage(), "Must be a valid IP address");

    enter (entry.label, "192.168.0.2");
    pumpMessages();
    EXPECT_EQ (tree["Address"].toString(), "192.168.0.2") << "a valid edit after a refusal is taken";
}

TEST_F (Labels, AnAddressInAPanelLabelIsEditedByOneClickToo)
{
    IPAddressLabel<PanelLabel> entry;
    show (entry, { 10, 10, 140, 24 });
    entry.value = "10.1.1.1";
    pumpMessages();

    enter (entry.label, "10.1.1.2");
    EXPECT_EQ (entry.value.toString(), "10.1.1.2");

    enter (entry.label, "10.1.1");
    EXPECT_EQ (entry.value.toString(), "10.1.1.2");
    EXPECT_EQ (entry.label.getText(), "10.1.1.2");
    EXPECT_EQ (takeCalloutMessage(), "Must be a valid IP address");
}

TEST_F (Labels, ErrorCalloutIsOneLineOfWhiteTextATenthWiderOnEachSideThanItsMessage)
{
    TextBox box;
    show (box, { 100, 100, 120, 24 });
    const juce::String message ("Must be a valid IP address");

    launchErrorCallout (box, message);
    const auto boxes = findCallouts();
    ASSERT_EQ (boxes.size(), 1);

    auto* text = findChild<juce::Label> (*boxes[0]);
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getText(), message);
    // A tenth on either side makes the factor 1.2. The text width is cut to whole pixels before
    // the factor and the product is cut again: 153.7 becomes 153, then 183.6, then 183. Without
    // the inner cast it would be 184.
    EXPECT_EQ (text->getWidth(), (int) (1.2 * (int) juce::Font (12.0f).getStringWidthFloat (message)));
    EXPECT_EQ (text->getHeight(), 20);
    EXPECT_EQ (argb (text->findColour (juce::Label::textColourId)), 0xffffffffu);
    EXPECT_EQ (text->getJustificationType(), juce::Justification::centred);

    // It points at the widget: beside it, not over it.
    const auto widget = box.getScreenBounds();
    const auto callout = boxes[0]->getScreenBounds();
    EXPECT_FALSE (widget.contains (callout.getCentre()));
    // Growing the callout by 20 pixels on each side allows for a gap of less than that between it
    // and the widget.
    EXPECT_TRUE (callout.expanded (20).intersects (widget));
    saveTestImage (renderComponent (*boxes[0]), "error-callout");
}

TEST_F (Labels, AnErrorCalloutGivenAWidthWrapsALongSentenceOntoLinesOfIt)
{
    TextBox box;
    show (box, { 100, 100, 120, 24 });
    const juce::String sentence ("UDP port 10000 is in use by another program, so gloves and modules on the network "
                                 "cannot be found. Korvel takes the port as soon as it is free.");

    launchErrorCallout (box, sentence, 320);
    const auto boxes = findCallouts();
    ASSERT_EQ (boxes.size(), 1);

    auto* text = findChild<juce::Label> (*boxes[0]);
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getWidth(), 320);
    // The third argument fixes the width, so the height has to grow instead: three lines of 12
    // pixels need at least 36.
    EXPECT_GE (text->getHeight(), 3 * 12) << "room for the lines it takes";
    saveTestImage (renderComponent (*boxes[0]), "error-callout-wrapped");
}
