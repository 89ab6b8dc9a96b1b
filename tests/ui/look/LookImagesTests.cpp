/*
 * Draws controls, icons and shapes into images saved for a person to look at, and checks some of
 * their pixels against the expected colours. render() switches the shared theme, has the look and
 * feel take its colours, tells the window and only then draws it. The checks read fixed positions,
 * so they depend on the layout in resized() and on the order in which the buttons are added. The
 * last test needs no window and lays the built-in shapes out in a grid.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "ui/UserInterface.h"
#include "ui/look/IconPaths.h"
#include "ui/look/Icons.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/Styles.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
/** The standard controls, styled buttons, a panel and some icons in one window, for a person to look at. */
class Sampler : public juce::Component
{
public:
    explicit Sampler (ondo::Icons& iconsToDraw) : icons (iconsToDraw)
    {
        const juce::String styles[] = { StyleNames::buttonPrimary,         StyleNames::buttonSecondary,
                                        StyleNames::buttonPrimaryMute,     StyleNames::buttonSecondaryMute,
                                        StyleNames::buttonTranslucentSolo, StyleNames::buttonTranslucentMute };

        for (auto& style : styles)
        {
            // Each style adds an off button and then an on one, so a button's index is twice its
            // style's position from 0, plus one if on: the third style's on button is 5, the
            // fifth's is 9. The colour checks rely on this.
            for (auto on : { false, true })
            {
                auto& button =
                    *buttons.add (new juce::TextButton (style.fromFirstOccurrenceOf ("Style", false, false)));
                setComponentStyle (button, style);
                button.setToggleState (on, juce::dontSendNotification);
                addAndMakeVisible (button);
            }
        }

        disabled.setEnabled (false);
        addAndMakeVisible (disabled);

        tick.setToggleState (true, juce::dontSendNotification);
        addAndMakeVisible (tick);
        addAndMakeVisible (untick);

        combo.addItemList ({ "Scene 1", "Scene 2" }, 1);
        combo.setSelectedId (1);
        addAndMakeVisible (combo);

        label.setText ("Label text", juce::dontSendNotification);
        addAndMakeVisible (label);

        editor.setText ("Text editor");
        addAndMakeVisible (editor);

        for (auto* dial : { &bigDial, &smallDial })
        {
            dial->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            dial->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            dial->setValue (6.5);
            addAndMakeVisible (dial);
        }

        linear.setValue (3.0);
        addAndMakeVisible (linear);

        // Comes last because setSize calls resized() at once, and resized() places only the
        // buttons already in the array.
        setSize (460, 400);
    }

    void resized() override
    {
        // Off buttons go in the left column and on buttons in the right, one row for each style:
        // button 9 lands at x 158, y 160.
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds (8 + (i % 2) * 150, 40 + (i / 2) * 30, 140, 24);

        disabled.setBounds (8, 220, 140, 24);
        tick.setBounds (158, 220, 140, 24);
        untick.setBounds (158, 250, 140, 24);
        combo.setBounds (8, 250, 140, 24);
        label.setBounds (8, 280, 140, 24);
        editor.setBounds (8, 310, 140, 24);
        bigDial.setBounds (310, 40, 60, 60);
        smallDial.setBounds (380, 52, 24, 24);
        linear.setBounds (310, 110, 140, 24);
    }

    // Reached from render() through sendLookAndFeelChange, after the look and feel has applied the
    // new theme, so findColour can give the new text colour.
    void lookAndFeelChanged() override
    {
        // The editor keeps the colour its text was typed in; text boxes take the theme's again like this.
        editor.applyColourToAllText (editor.findColour (juce::TextEditor::textColourId));
    }

    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds();
        drawPanelOnBackground (g, area, true, "Look and Feel", "settings_24px");

        const char* names[] = { "sunny_24px",
                                "brightness_2_24px",
                                "power_rounded_24px",
                                "keyboard_arrow_down_24px",
                                "solo",
                                "halo-ring",
                                "ondo_glove_2025_left",
                                "ondo_glove_2019_right",
                                "MIDI",
                                "OSC" };
        // Five icons to a row, 28 pixels apart: icon 7 goes to x 366, y 178. The colour is looked
        // up at each paint, so the icons follow the theme. A name without an icon leaves its cell
        // blank.
        for (int i = 0; i < (int) std::size (names); ++i)
            if (auto icon = icons.getIcon (names[i], getThemedColour (41, 20)))
                icon->drawWithin (g, juce::Rectangle<int> (310 + (i % 5) * 28, 150 + (i / 5) * 28, 24, 24).toFloat(),
                                  juce::RectanglePlacement::centred, 1.0f);

        g.setColour (getColourForId (ColourIds::accent));
        auto shapes = juce::Rectangle<int> (310, 220, 140, 140);
        const auto& all = IconPaths::getAll();

        for (int i = 0; i < 25 && i < (int) all.size(); ++i)
        {
            const auto box = juce::Rectangle<int> (shapes.getX() + (i % 5) * 28, shapes.getY() + (i / 5) * 28, 24, 24);
            g.fillPath (*all[(size_t) i].second,
                        all[(size_t) i].second->getTransformToScaleToFit (box.toFloat(), true));
        }
    }

    ondo::Icons& icons;
    juce::OwnedArray<juce::TextButton> buttons;
    juce::TextButton disabled { "Disabled" };
    juce::ToggleButton tick { "Ticked" }, untick { "Not ticked" };
    juce::ComboBox combo;
    juce::Label label;
    juce::TextEditor editor;
    juce::Slider bigDial { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox },
        smallDial { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox };
    juce::Slider linear { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
};

class LookImages : public ::testing::Test
{
protected:
    // The fixture's members are built before SetUp runs, so the controls exist before this look
    // and feel becomes the default. The notice sent by render() brings them up to date.
    void SetUp() override { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }

    void TearDown() override
    {
        // Theme and default look and feel outlive a single test. Both are reset here, while
        // lookAndFeel still exists, so the default is not left pointing at a destroyed object.
        setThemeIndex (0);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::Image render (int theme)
    {
        setThemeIndex (theme);
        lookAndFeel.applyThemeColours();
        sampler.sendLookAndFeelChange();
        return renderComponent (sampler);
    }

    // Declaration order matters: the window borrows its icons from the user interface, which is
    // built on the engine, and destruction runs the other way round. find() has to return an
    // object, since its result is dereferenced.
    KorvelLookAndFeel lookAndFeel;
    KorvelEngine engine; // whose user interface draws the icons
    UserInterface userInterface { engine };
    Sampler sampler { *userInterface.find<ondo::Icons>() };
};
} // namespace

TEST_F (LookImages, ControlsInTheDarkAndTheLightTheme)
{
    const struct
    {
        int theme;
        const char* name;
        juce::uint32 background, panel, primaryOff, primaryOn, muteOn, solo;
    } cases[] = {
        { 0, "look-dark", 0xff272727, 0xff303030, 0xff747474, 0xfffbbb3c, 0xfff64747, 0xfffbbb3c },
        { 1, "look-light", 0xff919191, 0xffadadad, 0xffc3c3c3, 0xfffb923c, 0xfff64747, 0xfffb923c },
    };

    for (auto& c : cases)
    {
        const auto image = render (c.theme);
        saveTestImage (image, c.name);

        // Reads 3 pixels in from the left at mid-height, to get the button's fill and not its
        // text: button 0 is read at (11, 52).
        auto leftEdgeOf = [&] (int index)
        {
            const auto bounds = sampler.buttons[index]->getBounds();
            return image.getPixelAt (bounds.getX() + 3, bounds.getCentreY()).getARGB();
        };

        // The first point lies in the 8-pixel border around the panel, the second inside the
        // panel, below the controls and shapes.
        EXPECT_EQ (image.getPixelAt (3, 200).getARGB(), c.background) << c.name;
        EXPECT_EQ (image.getPixelAt (300, 380).getARGB(), c.panel) << c.name;
        EXPECT_EQ (leftEdgeOf (0), c.primaryOff) << c.name;
        EXPECT_EQ (leftEdgeOf (1), c.primaryOn) << c.name;
        EXPECT_EQ (leftEdgeOf (5), c.muteOn) << c.name;
        EXPECT_EQ (leftEdgeOf (9), c.solo) << c.name;
        EXPECT_GT (countPixels (image, { 310, 150, 140, 52 }, getThemedColour (41, 20)), 100) << "icons " << c.name;
        EXPECT_GT (countPixels (image, { 310, 220, 140, 140 }, getColourForId (ColourIds::accent)), 500)
            << "shapes " << c.name;
    }
}

TEST (LookImagesShapes, EveryBuiltInShape)
{
    const auto& all = IconPaths::getAll();
    constexpr int cell = 64, columns = 6;
    // Rounds up so that a part-filled last row has room: 13 shapes give (13 + 5) / 6 = 3 rows.
    const auto rows = ((int) all.size() + columns - 1) / columns;
    juce::Image image (juce::Image::ARGB, columns * cell, rows * cell, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::white);

    for (int i = 0; i < (int) all.size(); ++i)
    {
        // Shape 8 gets the cell at (128, 64); taking 6 pixels off each side leaves a 52 by 52 box
        // at (134, 70).
        const auto box = juce::Rectangle<float> ((float) (i % columns * cell), (float) (i / columns * cell),
                                                 (float) cell, (float) cell)
                             .reduced (6.0f);
        g.setColour (juce::Colour (0xffeeeeee));
        g.fillRect (box);
        g.setColour (juce::Colours::black);
        g.fillPath (*all[(size_t) i].second, all[(size_t) i].second->getTransformToScaleToFit (box, true));
    }

    saveTestImage (image, "shapes");
    // Checks the sum over the whole list, an average of more than 100 black pixels a shape. The
    // white and pale grey behind the shapes do not count.
    EXPECT_GT (countPixels (image, image.getBounds(), juce::Colours::black), (int) all.size() * 100);
}
