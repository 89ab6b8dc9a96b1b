/*
 * Checks how the icon, theme, version and connection buttons look and react, by rendering them to
 * images and reading pixels back. A typical test shows a widget in the fixture's window, picks a
 * theme, renders it and compares exact colours in spots clear of smoothed edges, with a tolerance
 * for text. Theme and button state outlive a single render, so the tests set them before drawing
 * and the helpers put the button back to rest. The connection tests also drive a device tree's
 * property, which reaches the button through a juce::Value once messages have been pumped.
 */
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "support/TemporaryUserFolders.h"
#include "support/ThemeScope.h"
#include "ui/look/ConnectionStateButton.h"
#include "ui/look/IconButton.h"
#include "ui/look/IconComponent.h"
#include "ui/look/LegacyIconButton.h"
#include "ui/look/NewVersionButton.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeToggleButton.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{

// Returns the colour as a number, so that a failure prints readable ARGB and an untouched pixel
// compares as plain 0.
juce::uint32 pixel (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getARGB(); }

/** The columns of the rows that hold a pixel other than the background. */
juce::Range<int> drawnColumns (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    // Starts inside out, so the first differing pixel sets both ends. If none differs, the range
    // comes out empty at the area's right edge: for x 0 to 80 it is { 80, 80 }, which fails any
    // check on where the drawing starts.
    int first = area.getRight(), last = area.getX() - 1;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y) != background)
            {
                first = juce::jmin (first, x);
                last = juce::jmax (last, x);
            }

    // The end is one past the last drawn column: an icon on columns 85 to 94 gives { 85, 95 }.
    return { first, last + 1 };
}

/** Whether every pixel of the area has exactly that colour. */
bool allPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // The match is exact, so the area has to stay off edges that smoothing blends with their
    // surroundings.
    return countPixels (image, area, colour) == area.getWidth() * area.getHeight();
}

juce::Image renderInState (juce::Button& button, juce::Button::ButtonState state)
{
    button.setState (state);
    auto image = renderComponent (button);
    // Back to rest, so that a later plain renderComponent of the same button doesn't show the
    // hovered or pressed look.
    button.setState (juce::Button::buttonNormal);
    return image;
}
} // namespace

using Buttons = WidgetTest;

TEST_F (Buttons, IconButtonWithTextKeepsItsIconSquareAtTheRightAndStartsItsTextAtAQuarterOfItsHeight)
{
    // Made once, before the theme loop, so it also has to take on the new colours after a theme
    // change.
    IconButton button ("square", 0.5f, StyleNames::buttonPrimary);
    show (button, { 0, 0, 100, 20 });
    button.setButtonText ("Hand");

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        const auto image = renderComponent (button);
        const auto background = getStyleBackgroundColour (getButtonStyle (StyleNames::buttonPrimary), false);
        const auto iconColour = getStyleIconColour (getButtonStyle (StyleNames::buttonPrimary), false);

        // Icon edge 10, centred in the 20 × 20 square at the right: (85, 5).
        EXPECT_TRUE (allPixels (image, { 86, 6, 8, 8 }, iconColour)) << theme;
        EXPECT_EQ (drawnColumns (image, { 80, 3, 19, 14 }, background), juce::Range<int> (85, 95)) << theme;

        // The text area ends at column 80, where the icon's square begins. A quarter of the height
        // is 5; up to 7 is accepted, as a glyph may begin slightly right of its origin.
        const auto text = drawnColumns (image, { 0, 3, 80, 14 }, background);
        EXPECT_GE (text.getStart(), 5) << theme;
        EXPECT_LE (text.getStart(), 7) << theme;
        // Smoothed glyphs may hold no pixel of the pure text colour, so the nearest one only has
        // to come close.
        EXPECT_LT (distanceToNearestPixel (image, { 5, 0, 75, 20 }, getThemedColour (41, 20)), 40)
            << "text colour " << theme;
    }
}

TEST_F (Buttons, IconButtonBackgroundFollowsStyleStateAndHover)
{
    // Read once, ahead of the loop, so the checks below also require the error colour to be the
    // same in both themes.
    const auto red = getColourForId (ColourIds::error);

    for (int theme : { 0, 1 })
    {
        useTheme (theme);

        IconButton mute ("square", 0.5f, StyleNames::buttonTranslucentMute);
        show (mute, { 0, 0, 40, 40 });
        mute.setToggleState (true, juce::dontSendNotification);
        auto image = renderComponent (mute);
        EXPECT_EQ (image.getPixelAt (3, 20), red) << "muted " << theme;
        EXPECT_EQ (pixel (image, 20, 20), 0xff000000u) << "black icon " << theme;
        // The icon's edge is 0.5 x 40 = 20, so it starts at (40 - 20) / 2 = 10. Two middle rows
        // are enough to measure it.
        EXPECT_EQ (drawnColumns (image, { 1, 19, 38, 2 }, red), juce::Range<int> (10, 30)) << "centred " << theme;

        IconButton primary ("square", 0.5f, StyleNames::buttonPrimary);
        show (primary, { 0, 0, 40, 40 });
        const auto background = getStyleBackgroundColour (getButtonStyle (StyleNames::buttonPrimary), false);
        const auto icon = getStyleIconColour (getButtonStyle (StyleNames::buttonPrimary), false);
        const auto hoveredBackground = brightenButtonColour (background);

        image = renderInState (primary, juce::Button::buttonOver);
        EXPECT_EQ (image.getPixelAt (3, 20), hoveredBackground) << "brightened once " << theme;
        // Hovering also fades the icon to half opacity over the already brightened background. The
        // tolerance of 2 absorbs rounding in the blend.
        const auto halfIcon = hoveredBackground.interpolatedWith (icon, 0.5f);
        EXPECT_NEAR (image.getPixelAt (20, 20).getRed(), halfIcon.getRed(), 2) << "icon at half opacity " << theme;

        // A colour set by hand replaces the style's background until it is cleared, after which
        // the style's own colour is back.
        primary.setBackgroundColour (juce::Colours::blue);
        EXPECT_EQ (pixel (renderComponent (primary), 3, 20), 0xff0000ffu) << theme;
        primary.clearBackgroundColour();
        EXPECT_EQ (renderComponent (primary).getPixelAt (3, 20), background) << theme;

        // These two calls aren't undone, so they come last, and each theme gets a new button.
        // Pixel (1, 1) lies about 26 from the centre, outside the circle of radius 20.
        primary.setCircular();
        EXPECT_EQ (pixel (renderComponent (primary), 1, 1), 0u) << "an ellipse leaves the corners " << theme;
        primary.hideBackground();
        EXPECT_EQ (pixel (renderComponent (primary), 3, 20), 0u) << theme;
    }
}

TEST_F (Buttons, IconButtonClicksThroughTheFrameworkAndAMissingIconLeavesTheBackground)
{
    // An unknown icon name must neither stop the button from clicking nor leave marks on its
    // background.
    IconButton button ("no_such_icon", 0.5f, StyleNames::buttonPrimary);
    show (button, { 10, 10, 30, 30 });
    int clicked = 0;
    button.onClick = [&] { ++clicked; };

    click (button);
    EXPECT_EQ (clicked, 1);

    const auto background = getStyleBackgroundColour (getButtonStyle (StyleNames::buttonPrimary), false);
    EXPECT_TRUE (allPixels (renderComponent (button), { 2, 2, 26, 26 }, background));
}

TEST_F (Buttons, IconComponentShowsEachThemesColour)
{
    // The first colour is the one for theme 1 (light), the second for theme 0 (dark).
    IconComponent icon ("square", juce::Colours::red, juce::Colours::blue);
    IconComponent missing ("no_such_icon", juce::Colours::red, juce::Colours::blue);
    show (icon, { 0, 0, 40, 20 });
    show (missing, { 0, 20, 40, 20 });

    useTheme (0);
    // In 40 x 20 the square is fitted to 20 x 20 and starts at (40 - 20) / 2 = 10, which leaves
    // column 5 undrawn.
    EXPECT_TRUE (allPixels (renderComponent (icon), { 10, 0, 20, 20 }, juce::Colours::blue)) << "fitted and centred";
    EXPECT_EQ (pixel (renderComponent (icon), 5, 10), 0u);

    useTheme (1);
    EXPECT_TRUE (allPixels (renderComponent (icon), { 10, 0, 20, 20 }, juce::Colours::red));
    EXPECT_EQ (countPixels (renderComponent (missing), { 0, 0, 40, 20 }, juce::Colours::transparentBlack), 800);
}

TEST_F (Buttons, LegacyIconButtonShrinksItsIconWhilePressedAndClicksOnMouseDown)
{
    LegacyIconButton button;
    show (button, { 10, 10, 100, 100 });
    juce::Path square;
    // A unit square: the button scales the path to its icon area, so the drawn pixels show that
    // area exactly.
    square.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);
    button.setIcon (square, 0);
    EXPECT_EQ (button.getName(), "IconButton");

    EXPECT_EQ (button.getIconArea (false), juce::Rectangle<int> (0, 0, 100, 100));
    // The pressed inset follows the size of the area: 4 on a side of 100, and 3 on the side of 80
    // that a margin of 10 leaves, hence 13 and 74 below.
    EXPECT_EQ (button.getIconArea (true), juce::Rectangle<int> (4, 4, 92, 92));

    const auto pressed = renderInState (button, juce::Button::buttonDown);
    EXPECT_TRUE (allPixels (pressed, { 4, 4, 92, 92 }, juce::Colours::black));
    EXPECT_TRUE (allPixels (pressed, { 0, 0, 100, 4 }, juce::Colours::white));
    EXPECT_TRUE (allPixels (pressed, { 96, 0, 4, 100 }, juce::Colours::white));

    button.setIcon (square, 10);
    EXPECT_EQ (button.getIconArea (true), juce::Rectangle<int> (13, 13, 74, 74));
    // Two margins of 60 exceed the width of 100, and the area must then be empty, not negative in
    // size.
    button.setIcon (square, 60);
    EXPECT_TRUE (button.getIconArea (false).isEmpty());

    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    // Press and release are sent separately through the window's peer, so the count can be read
    // between them. The button covers 10 to 110 both ways, so (50, 50) hits it.
    auto* peer = window.getPeer();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f },
                            juce::ModifierKeys().withFlags (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f,
                            juce::Time::currentTimeMillis());
    EXPECT_EQ (clicks, 1) << "on the way down";
    // Empty modifiers mean that no mouse button is down any more, which the framework takes as the
    // release. It must not count as a second click.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, { 50.0f, 50.0f }, {}, 1.0f, 0.0f,
                            juce::Time::currentTimeMillis() + 10);
    EXPECT_EQ (clicks, 1);
}

TEST_F (Buttons, LegacyIconButtonColoursAtRestHoveredAndOn)
{
    LegacyIconButton plain, coloured, clear;
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 1.0f, 1.0f);

    for (auto* button : { &plain, &coloured, &clear })
    {
        show (*button, { 0, 0, 20, 20 });
        // A margin of 5 in 20 x 20 leaves the icon 5 to 15, so (1, 1) below samples the background
        // and (10, 10) the icon.
        button->setIcon (square, 5);
    }

    // Red is the icon's colour when on, green when hovered, and hover wins when both apply. Off
    // and at rest the icon is white.
    coloured.setColours (juce::Colours::red, juce::Colours::green);
    // The transparent background holds even when the button is on, where the others turn to the
    // accent colour.
    clear.setTransparentBackground();

    const struct
    {
        LegacyIconButton& button;
        juce::Button::ButtonState state;
        bool on;
        juce::uint32 background, icon;
    } cases[] = {
        { plain, juce::Button::buttonNormal, false, 0xffffffff, 0xff000000 },
        { plain, juce::Button::buttonOver, false, 0xffffffff, 0xff484848 }, // black brightened once
        { plain, juce::Button::buttonDown, false, 0xffffffff, 0xff000000 },
        { plain, juce::Button::buttonNormal, true, argb (getColourForId (ColourIds::accent)), 0xff000000 },
        { coloured, juce::Button::buttonNormal, false, 0xffffffff, 0xffffffff },
        { coloured, juce::Button::buttonOver, false, 0xffffffff, 0xff008000 },
        { coloured, juce::Button::buttonNormal, true, argb (getColourForId (ColourIds::accent)), 0xffff0000 },
        { coloured, juce::Button::buttonOver, true, argb (getColourForId (ColourIds::accent)), 0xff008000 },
        { clear, juce::Button::buttonNormal, true, 0x00000000, 0xff000000 },
    };

    for (auto& c : cases)
    {
        // Rows share the three buttons and the toggle state stays between renders, so every row
        // sets it, on or off.
        c.button.setToggleState (c.on, juce::dontSendNotification);
        const auto image = renderInState (c.button, c.state);
        const auto where = juce::String (c.state) + (c.on ? " on" : " off");
        EXPECT_EQ (pixel (image, 1, 1), c.background) << where;
        EXPECT_EQ (pixel (image, 10, 10), c.icon) << where;
    }
}

TEST_F (Buttons, ThemeToggleButtonSwitchesTheProgramToTheOtherTheme)
{
    // Locals are destroyed in reverse order: the button and interface go before the engine, and
    // the engine before the settings whose address it was handed. Keep this order.
    TemporaryUserFolders folders;
    ApplicationSettings settings { Clock::system() };
    KorvelEngine engine (Engine::Options {}, PlatformSeams {}, // the button's, provided the settings
                         [&settings] (Engine::Handed& handed) { handed.provide<ApplicationSettings> (&settings); });
    UserInterface buttonInterface { engine }; // whose icons the button draws
    ThemeToggleButton button { engine };
    show (button, { 10, 10, 80, 40 });
    ASSERT_EQ (getThemeIndex(), 0);

    const auto& style = getButtonStyle (StyleNames::buttonPrimary);
    // This table is filled while theme 0 is active. The left colour of theme 1 is only a
    // placeholder, because the style's background has to be looked up after the switch.
    const struct
    {
        int theme;
        juce::Colour left, right, sun, moon;
    } looks[] = {
        { 0, getColourForId (33), getStyleBackgroundColour (style, false), getColourForId (37), juce::Colours::white },
        { 1, juce::Colour(), getColourForId (23), juce::Colours::black, getColourForId (25) },
    };

    for (auto& look : looks)
    {
        // The light theme is reached by clicking, not by useTheme, so the theme index and the
        // stored setting are checked along with the look.
        if (look.theme == 1)
        {
            click (button);
            ASSERT_EQ (getThemeIndex(), 1) << "a click switches to the light theme";
            EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString()), 1);
            EXPECT_FALSE (button.getToggleState());
        }

        const auto left = look.theme == 1 ? getStyleBackgroundColour (style, false) : look.left;
        const auto image = renderComponent (button);
        EXPECT_EQ (image.getPixelAt (3, 20), left) << look.theme;
        EXPECT_EQ (image.getPixelAt (76, 20), look.right) << look.theme;
        EXPECT_GT (countPixels (image, { 10, 10, 20, 20 }, look.sun), 10) << "sun " << look.theme;
        EXPECT_GT (countPixels (image, { 50, 10, 20, 20 }, look.moon), 10) << "moon " << look.theme;

        // The active segment is the moon's half on the right (x = 76) in theme 0 and the sun's
        // half on the left (x = 3) in theme 1.
        const auto hovered = renderInState (button, juce::Button::buttonOver);
        EXPECT_EQ (hovered.getPixelAt (look.theme == 1 ? 3 : 76, 20),
                   brightenButtonColour (getStyleBackgroundColour (style, false)))
            << "the active segment brightens " << look.theme;
    }

    click (button);
    EXPECT_EQ (getThemeIndex(), 0);
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString()), 0);
}

TEST_F (Buttons, NewVersionButtonIsOutlinedOrFilledByThemeAndHoverAndOpensTheProductPage)
{
    NewVersionButton button;
    show (button, { 10, 10, 180, 24 });
    EXPECT_EQ (button.getButtonText(), "NEW VERSION AVAILABLE");

    // Hovering swaps the two looks: the dark theme goes from outlined to filled, the light theme
    // from filled to outlined.
    const struct
    {
        int theme;
        bool hovered, filled;
    } cases[] = { { 0, false, false }, { 0, true, true }, { 1, false, true }, { 1, true, false } };

    for (auto& c : cases)
    {
        useTheme (c.theme);
        const auto accent = getColourForId (ColourIds::accent);
        const auto image = renderInState (button, c.hovered ? juce::Button::buttonOver : juce::Button::buttonNormal);
        const auto where = juce::String (c.theme) + (c.hovered ? " hovered" : " at rest");

        // Column 0 and the top right corner carry the accent in either look; column 3 lies inside
        // the outline and tells filled from outlined.
        EXPECT_EQ (image.getPixelAt (0, 12), accent) << where;
        EXPECT_EQ (image.getPixelAt (179, 0), accent) << where;
        EXPECT_EQ (image.getPixelAt (3, 12), c.filled ? accent : juce::Colours::transparentBlack) << where;
        EXPECT_LT (distanceToNearestPixel (image, { 20, 4, 140, 16 }, c.filled ? juce::Colours::black : accent), 40)
            << "text " << where;
        saveTestImage (image,
                       "new-version-" + juce::String (c.theme ? "light" : "dark") + (c.hovered ? "-hovered" : ""));
    }

    juce::StringArray opened;
    // Replaces the opening of the page, so the click records the address and no browser starts.
    button.openWebPage = [&] (const juce::URL& page) { opened.add (page.toString (false)); };
    click (button);
    EXPECT_EQ (opened, juce::StringArray (button.getProductPage().toString (false)));
    EXPECT_TRUE (button.getProductPage().toString (false).startsWith ("https://"));
}

//==============================================================================
namespace
{
// Ties the button's state to a property of a device tree, so tests change the property and never
// the button itself.
class ConnectionState : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        show (button, { 10, 10, 40, 30 });
        device.setProperty ("ConnectionState", 0, nullptr);
        button.state.referTo (device.getPropertyAsValue ("ConnectionState", nullptr));
        // juce::Value tells its listeners of changes asynchronously, so without pumping the button
        // could still show the previous state.
        pumpMessages();
    }

    void setState (int state)
    {
        device.setProperty ("ConnectionState", state, nullptr);
        pumpMessages();
    }

    /** What the state should look like: the icon fitted into 0.7 of the height, centred, on the round background. */
    juce::Image expectedLook (int background, const juce::String& icon)
    {
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        juce::Graphics g (image);
        g.setColour (getColourForId (background));
        g.fillEllipse (0.0f, 0.0f, 40.0f, 30.0f);
        auto drawable = userInterface.find<ondo::Icons>()->getIcon (icon, getThemedColour (41, 33));
        // An ASSERT can't be used in a function that returns a value, so the failure is recorded
        // here and the drawing is guarded below.
        EXPECT_NE (drawable, nullptr) << icon;

        // The box's edge is 0.7 x 30 = 21, placed at (40 - 21) / 2 = 9.5 and (30 - 21) / 2 = 4.5.
        // The half pixels matter, as the images are compared exactly.
        if (drawable != nullptr)
            drawable->drawWithin (g, { 9.5f, 4.5f, 21.0f, 21.0f }, juce::RectanglePlacement::centred, 1.0f);

        return image;
    }

    // Walks the size of the first image only, so both should be equally large; here they are 40 x
    // 30.
    static bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    ConnectionStateButton button { engine };
    juce::ValueTree device { "DEVICE" };
};
} // namespace

TEST_F (ConnectionState, EachStateHasItsColourAndIconAndUnknownStatesDrawNothing)
{
    // State 3 is absent because its icon turns and has no background; the next test covers it. The
    // table holds colour ids, which expectedLook resolves in the theme then active.
    const struct
    {
        int state, background;
        const char* icon;
    } cases[] = {
        { 0, ColourIds::error, "link_off_24px" },
        { 1, ColourIds::success, "link_24px" },
        { 2, ColourIds::success, "usb_24px" },
        { 4, ColourIds::accent, "visibility_24px" },
    };

    for (int theme : { 0, 1 })
    {
        useTheme (theme);

        for (auto& c : cases)
        {
            setState (c.state);
            EXPECT_TRUE (sameImages (renderComponent (button), expectedLook (c.background, c.icon)))
                << c.state << " theme " << theme;
        }

        // Follows a state that was drawn, so it also shows that the old look is gone: all 40 x 30
        // = 1200 pixels are transparent.
        setState (7);
        EXPECT_EQ (countPixels (renderComponent (button), { 0, 0, 40, 30 }, juce::Colours::transparentBlack), 1200);
    }
}

TEST_F (ConnectionState, ConnectingTurnsTheRadarTenDegreesEvery50MillisecondsUntilTheStateChanges)
{
    EXPECT_FALSE (button.isTimerRunning());
    setState (3);
    ASSERT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), 50);

    const auto atRest = renderComponent (button);
    EXPECT_EQ (pixel (atRest, 1, 15), 0u) << "no background while connecting";
    EXPECT_GT (countPixels (atRest, { 0, 0, 40, 30 }, getColourForId (ColourIds::accent)), 20);

    // Called directly instead of waiting for the timer, so the number of ticks, and with it the
    // angle, is exact.
    button.timerCallback();
    EXPECT_EQ (button.getRotationAngle(), 10.0f);

    // Eight more ticks make 9, so 90 degrees.
    for (int tick = 1; tick < 9; ++tick)
        button.timerCallback();

    EXPECT_EQ (button.getRotationAngle(), 90.0f);
    EXPECT_FALSE (sameImages (renderComponent (button), atRest)) << "turned a quarter";

    // Another 27 ticks make 36. The angle wraps from 360 to 0 and doesn't keep growing.
    for (int tick = 9; tick < 36; ++tick)
        button.timerCallback();

    EXPECT_EQ (button.getRotationAngle(), 0.0f) << "one turn in 36 ticks";

    setState (1);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_TRUE (sameImages (renderComponent (button), expectedLook (ColourIds::success, "link_24px")));
}

TEST_F (ConnectionState, AClickReportsItsModifierKeys)
{
    int clicks = 0;
    juce::ModifierKeys seen;
    button.onClick = [&] { ++clicks; };
    // One click must reach both callbacks; only this one is given the modifier keys.
    button.onClickWithModifiers = [&] (const juce::ModifierKeys& modifiers) { seen = modifiers; };

    click (button, { 20, 15 }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (seen.isShiftDown());
}
