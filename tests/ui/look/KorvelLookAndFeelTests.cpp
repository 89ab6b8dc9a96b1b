/*
 * Checks the look-and-feel by calling its drawing methods straight on transparent images and
 * reading pixels, so most tests need no window. The fixture switches the theme in two steps, the
 * shared theme index and then the colours held by the look-and-feel, and puts the index back
 * afterwards. Fonts, framework colours, buttons, tick boxes, scroll bars, combo boxes, tooltips
 * and text editors are covered this way. The last test does use a window and the message loop, to
 * see a theme switch stored and passed on to the components.
 */
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/SettingsInterface.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TemporaryUserFolders.h"
#include "support/ThemeScope.h"
#include "ui/UserInterface.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
class LookAndFeelTest : public ::testing::Test
{
protected:
    // Setting the index alone is not enough: the look-and-feel holds its own copy of the framework
    // colours, which findColour would go on returning for the previous theme until they are
    // applied again.
    void setTheme (int index)
    {
        setThemeIndex (index);
        lookAndFeel.applyThemeColours();
    }

    // The theme index is shared and outlives the fixture, so without this a test that ends in the
    // light theme would change the colours expected by the next one.
    void TearDown() override { setThemeIndex (0); }

    // The image starts fully transparent, so an alpha of 0 in the result means that the painter
    // left that pixel alone.
    juce::Image paint (int width, int height, const std::function<void (juce::Graphics&)>& painter)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        painter (g);
        return image;
    }

    KorvelLookAndFeel lookAndFeel;
};

/** The greatest brightness of any pixel, 0-255: how light text drawn on black is, whatever its anti-aliasing. */
int brightest (const juce::Image& image)
{
    float best = 0.0f;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());

    // Brightness runs from 0 to 1, so text at 0.8 of white comes out as 204.
    return juce::roundToInt (best * 255.0f);
}
} // namespace

TEST_F (LookAndFeelTest, EveryFontIsDrawnInAnInterFaceChosenByItsStyle)
{
    // The families differ on purpose, as only the style flags may decide the face. Underlining has
    // no face of its own and falls back to Regular.
    const struct
    {
        const char* family;
        int flags;
        const char* style;
    } cases[] = {
        { "<Sans-Serif>", juce::Font::plain, "Regular" },
        { "Monospace", juce::Font::bold, "Bold" },
        { "DejaVu Serif", juce::Font::italic, "Italic" },
        { "Courier New", juce::Font::bold | juce::Font::italic, "Bold Italic" },
        { "Inter", juce::Font::underlined, "Regular" },
    };

    for (auto& c : cases)
    {
        const auto face = lookAndFeel.getTypefaceForFont (juce::Font (c.family, 12.0f, c.flags));
        ASSERT_NE (face, nullptr) << c.family;
        EXPECT_EQ (face->getName(), "Inter") << c.family;
        EXPECT_EQ (face->getStyle(), c.style) << c.family;
    }

    // Goes through juce::Font's own lookup, which asks the default look-and-feel for the typeface,
    // and so covers the path that ordinary components take.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    EXPECT_EQ (juce::Font (juce::Font::getDefaultMonospacedFontName(), 14.0f, juce::Font::bold | juce::Font::italic)
                   .getTypefacePtr()
                   ->getStyle(),
               "Bold Italic");
    // The fixture's look-and-feel is destroyed after the test, so it must not stay registered as
    // the default.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, FrameworkColoursFollowTheTheme)
{
    // The last entries have the same value for both themes, which pins the colours that must not
    // follow a switch.
    const struct
    {
        int colourId;
        juce::uint32 dark, light;
    } cases[] = {
        { juce::TextEditor::focusedOutlineColourId, 0xfffbbb3c, 0xfffb923c },
        { juce::TextEditor::outlineColourId, 0xffb6b6b6, 0xff42454b },
        { juce::TextEditor::backgroundColourId, 0xff747474, 0xffc3c3c3 },
        { juce::TextButton::textColourOffId, 0xffffffff, 0xff000000 },
        { juce::AlertWindow::backgroundColourId, 0xff3d3d3d, 0xffadadad },
        { juce::ScrollBar::thumbColourId, 0xff878787, 0xff606060 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff42454b, 0xffb6b6b6 },
        { juce::ListBox::textColourId, 0xffffffff, 0xffffffff },
        { juce::Label::textWhenEditingColourId, 0xff000000, 0xff000000 },
        { juce::TableHeaderComponent::highlightColourId, 0x1affffff, 0x1affffff },
        { juce::TextEditor::shadowColourId, 0x00000000, 0x00000000 },
    };

    for (auto& c : cases)
    {
        // Both themes are applied for each case, so every colour is read after a real switch and
        // not from the state left by the constructor.
        setTheme (0);
        EXPECT_EQ (argb (lookAndFeel.findColour (c.colourId)), c.dark) << juce::String::toHexString (c.colourId);
        setTheme (1);
        EXPECT_EQ (argb (lookAndFeel.findColour (c.colourId)), c.light) << juce::String::toHexString (c.colourId);
    }
}

TEST_F (LookAndFeelTest, TextButtonsTakeTheirStyleBrightenedWhileHoveredAndPressed)
{
    // The button gets a parent so that it can later be disabled through it, with its own enabled
    // flag left on.
    juce::Component parent;
    juce::TextButton button ("Play");
    parent.addAndMakeVisible (button);
    button.setBounds (0, 0, 60, 24);

    // Red is passed as the background colour to show that it is ignored: the expected values come
    // from the button's style. The pixel read is the centre of the 60 by 24 button.
    auto background = [&] (bool hovered, bool pressed)
    {
        return paint (60, 24,
                      [&] (juce::Graphics& g)
                      { lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, hovered, pressed); })
            .getPixelAt (30, 12);
    };

    // The grey goes from 116 to 155 when hovered and to 183 when pressed as well. Its distance
    // from white shrinks from 139 to 100 to 72, by a factor of about 1.4 at each step.
    EXPECT_EQ (argb (background (false, false)), 0xff747474u);
    EXPECT_EQ (argb (background (true, false)), 0xff9b9b9bu);
    EXPECT_EQ (argb (background (true, true)), 0xffb7b7b7u);

    // The hovered and pressed flags are still passed as true, so only the enabled state can take
    // the brightening away.
    parent.setEnabled (false);
    EXPECT_EQ (argb (background (true, true)), 0xff747474u) << "a disabled parent disables the brightening";
    // Enabled again, or the text measured further down would be drawn as disabled from the start.
    parent.setEnabled (true);

    setComponentStyle (button, StyleNames::buttonTranslucentMute);
    // The fill expected next is that of the mute style while toggled on.
    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (argb (background (false, false)), 0xfff64747u);

    setComponentStyle (button, "buttonstyleprimary");
    EXPECT_EQ (argb (background (false, false)), 0xfffbbb3cu) << "an unknown name paints as the primary style";

    // Drawn on black, so the brightest pixel comes from the text, and fading the text lowers it.
    auto text = [&] (bool hovered)
    {
        return brightest (paint (60, 24,
                                 [&] (juce::Graphics& g)
                                 {
                                     g.fillAll (juce::Colours::black);
                                     lookAndFeel.drawButtonText (g, button, hovered, false);
                                 }));
    };

    // Toggled off before measuring, so that the three readings differ only in hover and enabled
    // state. The button is disabled last, after the two readings that need it enabled.
    button.setToggleState (false, juce::dontSendNotification);
    const auto atRest = text (false), hovered = text (true);
    button.setEnabled (false);
    const auto disabled = text (false);

    EXPECT_GT (atRest, hovered);
    EXPECT_GT (hovered, disabled);
    // 0.8 * 255 is 204 and 0.5 * 255 rounds to 128; these are upper limits because thin glyphs may
    // not reach the full text colour in any pixel.
    EXPECT_LE (hovered, 205) << "brightness 0.8 of white";
    EXPECT_LE (disabled, 128) << "brightness 0.5 of white";
}

TEST_F (LookAndFeelTest, TickBoxesFillTheirInnerSquareInTheTextColour)
{
    juce::ToggleButton button;

    for (auto [theme, colour] : { std::pair { 0, juce::Colours::white }, std::pair { 1, juce::Colours::black } })
    {
        setTheme (theme);

        for (auto ticked : { false, true })
        {
            const auto image = paint (20, 20,
                                      [&] (juce::Graphics& g) {
                                          lookAndFeel.drawTickBox (g, button, 0, 0, 20, 20, ticked, true, false, false);
                                      });

            // A box of 16 at (2, 2): its outline, then the inner square 3 pixels inside.
            EXPECT_EQ (image.getPixelAt (2, 10), colour) << theme;
            // Column 4 lies in the gap between the outline at 2 and the inner square, which starts
            // at 5, and has to stay clear whether ticked or not.
            EXPECT_EQ (image.getPixelAt (4, 10).getAlpha(), 0) << theme;
            // The inner square is 10 by 10, so a tick fills all 100 pixels and an unticked box
            // none.
            EXPECT_EQ (countPixels (image, { 5, 5, 10, 10 }, colour), ticked ? 100 : 0) << theme << ticked;
        }
    }
}

TEST_F (LookAndFeelTest, ScrollBarsHaveNoButtonsAndDrawOnlyAThumb)
{
    EXPECT_FALSE (lookAndFeel.areScrollbarButtonsVisible());

    juce::ScrollBar bar (true);
    // The bar is not attached to this look-and-feel, so the thumb colour is copied to it;
    // otherwise the bar would look it up elsewhere.
    bar.setColour (juce::ScrollBar::thumbColourId, lookAndFeel.findColour (juce::ScrollBar::thumbColourId));

    // A thumb of size 0 must draw nothing, which leaves all 12 * 100 = 1200 pixels clear.
    const auto empty = paint (12, 100,
                              [&] (juce::Graphics& g)
                              { lookAndFeel.drawScrollbar (g, bar, 0, 0, 12, 100, true, 10, 0, false, false); });
    EXPECT_EQ (countPixels (empty, empty.getBounds(), juce::Colours::transparentBlack), 1200);

    // The thumb starts at 20 and is 40 long, so row 40 is its middle and row 15 lies above it. A
    // quarter of the 12-pixel thickness is 3, which puts column 1 outside the thumb and column 6
    // inside.
    const auto thumb = paint (12, 100,
                              [&] (juce::Graphics& g)
                              { lookAndFeel.drawScrollbar (g, bar, 0, 0, 12, 100, true, 20, 40, false, false); });
    EXPECT_EQ (argb (thumb.getPixelAt (6, 40)), 0xff878787u);
    EXPECT_EQ (thumb.getPixelAt (1, 40).getAlpha(), 0) << "inset by a quarter of the thickness";
    EXPECT_EQ (thumb.getPixelAt (6, 15).getAlpha(), 0) << "no track";
}

TEST_F (LookAndFeelTest, ComboBoxesShowTheirArrowOnlyWhileEnabled)
{
    // The look-and-feel draws with the icons of the user interface made last.
    KorvelEngine engine;
    UserInterface userInterface { engine };

    juce::ComboBox box;
    // Colour lookups on the box now go to the look-and-feel under test, which is also where the
    // expected outline colour comes from.
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 100, 24);
    const auto outline = box.findColour (juce::ComboBox::outlineColourId);

    auto draw = [&]
    {
        return paint (100, 24,
                      [&] (juce::Graphics& g) { lookAndFeel.drawComboBox (g, 100, 24, false, 80, 0, 20, 24, box); });
    };

    // Lies inside the button area that starts at x = 80 but keeps away from the top, bottom and
    // right edges of the box, so anything painted there is the arrow and not the outline.
    const juce::Rectangle<int> arrowArea (80, 4, 9, 16);
    const auto enabled = draw();
    EXPECT_EQ (enabled.getPixelAt (50, 0), outline);
    EXPECT_LT (countPixels (enabled, arrowArea, juce::Colours::transparentBlack), 9 * 16) << "the arrow";

    for (int y = arrowArea.getY(); y < arrowArea.getBottom(); ++y)
        for (int x = arrowArea.getX(); x < arrowArea.getRight(); ++x)
        {
            if (enabled.getPixelAt (x, y).getAlpha() > 0)
            {
                // The arrow's edges are partly transparent, so alpha is evened out and only the
                // colour itself is compared.
                EXPECT_EQ (enabled.getPixelAt (x, y).withAlpha (1.0f), outline) << "in the outline's colour";
            }
        }

    box.setEnabled (false);
    // Disabling must remove the arrow and nothing else: the outline keeps its colour, and all 9 *
    // 16 = 144 pixels of the area are clear.
    const auto disabled = draw();
    EXPECT_EQ (disabled.getPixelAt (50, 0), outline);
    EXPECT_EQ (countPixels (disabled, arrowArea, juce::Colours::transparentBlack), 9 * 16);

    box.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, TooltipsFillTheirBackgroundAndAnEmptyOneShowsNothingElse)
{
    // The given area comes back unchanged, whatever the text and position.
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("tip", { 5, 5 }, { 10, 20, 300, 200 }),
               juce::Rectangle<int> (10, 20, 300, 200));

    for (auto theme : { 0, 1 })
    {
        setTheme (theme);
        const auto background = getThemedColour (27, 33);
        const auto empty = paint (120, 40, [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, {}, 120, 40); });
        EXPECT_EQ (countPixels (empty, empty.getBounds(), background), 120 * 40);

        const auto tip = paint (120, 40, [&] (juce::Graphics& g) { lookAndFeel.drawTooltip (g, "Mute", 120, 40); });
        // One pixel that differs from the background is enough to show that text was drawn here.
        EXPECT_LT (countPixels (tip, { 10, 0, 40, 40 }, background), 40 * 40);
        EXPECT_EQ (countPixels (tip, { 0, 0, 9, 40 }, background), 9 * 40) << "text starts 10 pixels in";
    }
}

TEST_F (LookAndFeelTest, TextEditorsOutlineInTheThemeColour)
{
    juce::TextEditor editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.setBounds (0, 0, 100, 24);

    for (auto [theme, outline] : { std::pair { 0, 0xffb6b6b6u }, std::pair { 1, 0xff42454bu } })
    {
        setTheme (theme);
        // setTheme changes the look-and-feel only. The editor is in no window that would pass the
        // change on, so it is told directly.
        editor.sendLookAndFeelChange();
        const auto image = paint (100, 24,
                                  [&] (juce::Graphics& g)
                                  {
                                      // Drawn in this order so that the fill cannot cover the
                                      // outline; row 0 then shows the outline and row 12 the fill.
                                      lookAndFeel.fillTextEditorBackground (g, 100, 24, editor);
                                      lookAndFeel.drawTextEditorOutline (g, 100, 24, editor);
                                  });
        EXPECT_EQ (argb (image.getPixelAt (50, 0)), outline) << theme;
        EXPECT_EQ (image.getPixelAt (50, 12), getThemedColour (29, 37)) << theme;
    }

    editor.setLookAndFeel (nullptr);
}

// Uses no fixture, because here the three-argument setTheme is under test: it has to set the
// index, apply the colours, store the setting and refresh the components by itself.
TEST (LookAndFeelTheme, SwitchingStoresTheSettingAndRefreshesEveryWindow)
{
    // Counts notifications and paints separately, since a component could be told of a change
    // without being repainted.
    struct Counting : juce::Component
    {
        void lookAndFeelChanged() override { ++changes; }
        void paint (juce::Graphics& g) override
        {
            ++paints;
            // Fills with a colour that depends on the theme, so the last check can tell from one
            // pixel which theme was painted; in the dark theme it is colour 32.
            g.fillAll (getThemedColour (25, 32));
        }
        int changes = 0, paints = 0;
    };

    // Declared before the settings, so it is destroyed after them.
    TemporaryUserFolders folders;
    ondo::SettingsInterface settings (Clock::system(), "Test", "settings", "Test");
    KorvelLookAndFeel lookAndFeel;

    Counting window, child;
    window.addAndMakeVisible (child);
    window.setBounds (0, 0, 80, 60);
    child.setBounds (10, 10, 20, 20);
    // Only a component on the desktop has a native window, and without one the message loop would
    // bring no paint calls.
    window.addToDesktop (0);
    window.setVisible (true);
    runMessageLoopUntil ([&] { return child.paints > 0; });

    // Counting starts after the first paint, so the numbers below belong to the theme switch and
    // not to the window opening.
    window.changes = child.changes = child.paints = 0;
    setTheme (1, lookAndFeel, settings);
    EXPECT_EQ (getThemeIndex(), 1);
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString()), 1);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xfffb923cu);
    // At least one, because a switch may notify a component more than once. The child is checked
    // as well, to show that the change reaches past the top level.
    EXPECT_GE (window.changes, 1);
    EXPECT_GE (child.changes, 1);
    // Repainting happens later, from the message loop, so the loop has to run before the count can
    // rise.
    EXPECT_TRUE (runMessageLoopUntil ([&] { return child.paints > 0; })) << "repainted";

    // Switching back tests the other direction and also leaves the shared index at 0 for the tests
    // that follow.
    setTheme (0, lookAndFeel, settings);
    // The default of -1 tells a stored 0 from a missing entry, which would otherwise read as 0
    // too.
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString(), -1), 0);
    EXPECT_EQ (lookAndFeel.findColour (juce::TextEditor::focusedOutlineColourId).getARGB(), 0xfffbbb3cu);
    EXPECT_EQ (renderComponent (window).getPixelAt (2, 2), getColourForId (32)) << "dark again";

    window.removeFromDesktop();
}
