/*
 * Checks the rotary dial and the popup menu row, mostly by rendering them and looking for colours
 * in chosen areas. The dial tests switch themes, since the fill colour has to follow the theme or
 * stay green, and also type into the value box. The menu row tests measure where icon and text
 * land, with and without highlight, and what stays clear when there is no icon or too much text.
 * Expected colours are looked up after each theme switch, except the green, which is read once.
 */
#include "ui/look/MenuItemComponent.h"
#include "ui/look/RotaryDial.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{
/** The columns of the area that hold a pixel of that colour (within a small distance). */
juce::Range<int> columnsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // Starts as an inverted range so that the first match sets both ends. If nothing matches in a
    // 28-wide area at x = 0, the result is built from (28, 0), which juce::Range turns into an
    // empty range at 28.
    int first = area.getRight(), last = area.getX() - 1;

    // Takes the area one column at a time; the limit of 60 lets anti-aliased pixels count as a
    // match.
    for (int x = area.getX(); x < area.getRight(); ++x)
        if (distanceToNearestPixel (image, { x, area.getY(), 1, area.getHeight() }, colour) < 60)
        {
            first = juce::jmin (first, x);
            last = juce::jmax (last, x);
        }

    // The end of a juce::Range is exclusive, so a last match in column 24 gives an end of 25.
    return { first, last + 1 };
}

juce::Colour fillOf (const juce::Slider& dial) { return dial.findColour (juce::Slider::rotarySliderFillColourId); }
} // namespace

using DialAndMenuItem = WidgetTest;

TEST_F (DialAndMenuItem, DialFillsInTheAccentOfEachThemeOrInGreenThroughThemeSwitches)
{
    RotaryDial dial;
    show (dial, { 0, 0, 60, 80 });
    EXPECT_EQ (dial.getSliderStyle(), juce::Slider::Rotary);

    // Coming back to theme 0 shows that the fill follows each switch and not just the first.
    for (int theme : { 0, 1, 0 })
    {
        useTheme (theme);
        EXPECT_EQ (fillOf (dial), getColourForId (ColourIds::accent)) << theme;
    }

    // With the value at the top of the range, the filled part of the ring is as long as it gets,
    // which the pixel count below relies on.
    dial.setRange (0.0, 10.0);
    dial.setValue (10.0);
    dial.setAlternateColour (true);
    // Read once, while theme 0 is active, so the loop also requires the same green in theme 1.
    const auto green = getColourForId (ColourIds::success);

    for (int theme : { 1, 0, 1 })
    {
        useTheme (theme);
        EXPECT_EQ (fillOf (dial), green) << theme;
        const auto image = renderComponent (dial);
        // The height of 64 leaves out the value box, which takes the bottom 16 of the 80 rows.
        EXPECT_GT (countPixels (image, { 0, 0, 60, 64 }, green), 50) << "the ring is painted green " << theme;
        saveTestImage (image, juce::String ("rotary-dial-alternate-") + (theme == 0 ? "dark" : "light"));
    }

    // The loop above ended in theme 1, so this is the light accent.
    dial.setAlternateColour (false);
    EXPECT_EQ (fillOf (dial), getColourForId (ColourIds::accent));
    saveTestImage (renderComponent (dial), "rotary-dial-light");
}

TEST_F (DialAndMenuItem, DialHasAnEditableValueBoxOf40By16BelowIt)
{
    RotaryDial dial;
    dial.setRange (0.0, 127.0, 1.0);
    show (dial, { 0, 0, 60, 80 });

    EXPECT_EQ (dial.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_TRUE (dial.isTextBoxEditable());

    // A juce::Slider shows its value in a child label, which is the box measured here.
    auto* box = findChild<juce::Label> (dial);
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getWidth(), 40);
    EXPECT_EQ (box->getHeight(), 16);
    EXPECT_EQ (box->getBottom(), 80);
    // A box 40 wide in a dial 60 wide leaves (60 - 40) / 2 = 10 on each side.
    EXPECT_EQ (box->getX(), 10) << "centred";

    enter (*box, "64");
    EXPECT_EQ (dial.getValue(), 64.0);
}

TEST_F (DialAndMenuItem, MenuRowPutsItsIconAt5AndItsTextAt30For150Pixels)
{
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
    // Menu components are reference counted, so a counted pointer holds the row instead of a local
    // object.
    auto row = juce::ReferenceCountedObjectPtr<MenuItemComponent> (new MenuItemComponent (&square, "Glove"));

    int w = 0, h = 0;
    row->getIdealSize (w, h);
    EXPECT_EQ (w, 200);
    EXPECT_EQ (h, 20);
    EXPECT_TRUE (row->isTriggeredAutomatically());
    EXPECT_EQ (MenuItemComponent::getIconArea (200, 20), juce::Rectangle<int> (5, 0, 20, 20));
    // The text box ends at 30 + 150 = 180, which leaves 20 pixels free on the right; its 12 rows
    // are centred in 20 with 4 above and 4 below.
    EXPECT_EQ (MenuItemComponent::getTextArea (200, 20), juce::Rectangle<int> (30, 4, 150, 12));
    show (*row, { 0, 0, 200, 20 });

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        const auto ink = getThemedColour (41, 20);
        const auto highlight = getThemedColour (28, 35);
        const juce::String name = theme == 0 ? "dark" : "light";

        row->setHighlighted (false);
        auto image = renderComponent (*row);
        // The middle of the icon area, which spans columns 5 to 24; column 2 on the next line lies
        // left of it and shows the background alone.
        EXPECT_EQ (image.getPixelAt (15, 10), ink) << name;
        EXPECT_EQ (image.getPixelAt (2, 10).getAlpha(), 0) << name;
        EXPECT_EQ (columnsOf (image, { 0, 0, 28, 20 }, ink), juce::Range<int> (5, 25)) << "the icon " << name;
        // The search starts at column 26, past the icon, because both are drawn in the same ink.
        // The start may vary from 30 to 33 since a glyph need not begin exactly at the edge of its
        // box.
        const auto text = columnsOf (image, { 26, 0, 174, 20 }, ink);
        EXPECT_GE (text.getStart(), 30) << name;
        EXPECT_LE (text.getStart(), 33) << name;
        EXPECT_LE (text.getEnd(), 180) << name;
        saveTestImage (image, "menu-item-" + name);

        row->setHighlighted (true);
        image = renderComponent (*row);
        EXPECT_EQ (image.getPixelAt (2, 10), highlight) << "behind the icon " << name;
        EXPECT_EQ (image.getPixelAt (190, 2), highlight) << "behind the text " << name;
        EXPECT_EQ (image.getPixelAt (15, 10), ink) << name;
        saveTestImage (image, "menu-item-highlighted-" + name);
    }

    // Detached while the counted pointer still keeps the row alive.
    row->getParentComponent()->removeChildComponent (row.get());
}

TEST_F (DialAndMenuItem, MenuRowWithoutAnIconDrawsItsTextOnly)
{
    const juce::Path empty;

    // A null icon and an empty path have to give the same result. The cast lets the list deduce a
    // single pointer type, which a bare nullptr beside &empty would prevent.
    for (const juce::Path* icon : { static_cast<const juce::Path*> (nullptr), &empty })
    {
        auto row = juce::ReferenceCountedObjectPtr<MenuItemComponent> (new MenuItemComponent (icon, "Phone"));
        show (*row, { 0, 0, 200, 20 });
        const auto image = renderComponent (*row);
        EXPECT_EQ (countPixels (image, { 0, 0, 30, 20 }, juce::Colours::transparentBlack), 600);
        EXPECT_LT (distanceToNearestPixel (image, { 30, 0, 170, 20 }, getThemedColour (41, 20)), 60);
        row->getParentComponent()->removeChildComponent (row.get());
    }
}

TEST_F (DialAndMenuItem, ALongTextEndsWithAnEllipsisInsideItsBox)
{
    auto row = juce::ReferenceCountedObjectPtr<MenuItemComponent> (
        new MenuItemComponent (nullptr, "A very long device name that cannot fit into one menu row at all"));
    show (*row, { 0, 0, 200, 20 });
    const auto image = renderComponent (*row);
    // The text box stops at column 180, so all 20 * 20 = 400 pixels to its right have to stay
    // clear.
    EXPECT_EQ (countPixels (image, { 180, 0, 20, 20 }, juce::Colours::transparentBlack), 400);
    row->getParentComponent()->removeChildComponent (row.get());
}
