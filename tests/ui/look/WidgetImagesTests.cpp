/*
 * Draws one sheet holding the widgets in several states, in both themes, and saves it whole and
 * cut up by widget for a person to look at. The sampler sets the states in its constructor, places
 * the widgets in resized() and paints the panel behind them. Its getWidgets() serves twice: it
 * tells the constructor what to add and gives the test the names for the image files. The few
 * automatic checks cover the bound values, the text colours and the accent of the notice.
 */
#include "core/Engine.h"
#include "engine/KorvelEngine.h"
#include "ui/look/ConnectionStateButton.h"
#include "ui/look/IPAddressLabel.h"
#include "ui/look/IconButton.h"
#include "ui/look/IconComponent.h"
#include "ui/look/IconPaths.h"
#include "ui/look/Labels.h"
#include "ui/look/LegacyIconButton.h"
#include "ui/look/NewVersionButton.h"
#include "ui/look/NumberBox.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/Styles.h"
#include "ui/look/TextBox.h"
#include "ui/look/ThemeToggleButton.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{
/** Every widget of the set, in a few of its states, on a panel: for a person to look at in both themes. */
class WidgetSampler : public juce::Component
{
public:
    explicit WidgetSampler (const Engine& engineToDrawFor) : engine (engineToDrawFor)
    {
        regular.setText ("Regular label", juce::dontSendNotification);
        bold.setText ("Bold label", juce::dontSendNotification);
        panel.setText ("Panel label", juce::dontSendNotification);
        black.setText ("Always black", juce::dontSendNotification);
        // Makes this label differ from the regular one, which has the same type. The test expects
        // black text from it in the dark theme too.
        black.getProperties().set (LabelProperties::alwaysBlackText, true);
        primary.setText ("Primary text box", juce::dontSendNotification);
        outlined.setText ("Outlined text box", juce::dontSendNotification);
        fixed.setText ("Not editable", juce::dontSendNotification);
        fixed.setEditable (false);
        // The address is written to the bound value, not to the label. It reaches the label
        // through the message loop, so the test pumps messages before it looks at the text.
        address.value = "192.168.1.1";
        panelAddress.value = "10.0.0.1";
        integer.setValue (127);
        // Shown with two decimals, as "0.33", which the test checks.
        decimal.setValue (0.333f);

        withText.setButtonText ("Settings");
        soloOn.setToggleState (true, juce::dontSendNotification);
        muteOn.setToggleState (true, juce::dontSendNotification);
        round.setCircular();

        legacy.setIcon (IconPaths::heart, 4);
        legacyOn.setIcon (IconPaths::gloveRight, 4);
        legacyOn.setColours (juce::Colours::black, juce::Colours::grey);
        legacyOn.setToggleState (true, juce::dontSendNotification);

        // The six buttons get the states 0, 1, 2, 3, 4 and 7. getWidgets() names each after the
        // text of its state, so two buttons in the same state would ask for the same image file.
        for (int i = 0; i < (int) std::size (states); ++i)
            states[i].state = i == 5 ? 7 : i;

        // Adding does not hand over ownership: the widgets are members and go with the sampler.
        for (auto* c : getWidgets())
            addAndMakeVisible (c);

        // Comes last because it calls resized(), which places the widgets. The test shows the
        // sheet at this same size, so that call brings no second layout.
        setSize (460, 330);
    }

    /** Every widget, each named for its image file. */
    std::vector<juce::Component*> getWidgets()
    {
        const std::pair<juce::Component*, const char*> named[] = {
            { &regular, "regular-label" },
            { &bold, "bold-label" },
            { &panel, "panel-label" },
            { &black, "regular-label-always-black" },
            { &primary, "text-box-primary" },
            { &outlined, "text-box-outlined" },
            { &fixed, "text-box-not-editable" },
            { &address, "ip-address-text-box" },
            { &panelAddress, "ip-address-panel-label" },
            { &integer, "integer-number-box" },
            { &decimal, "float-number-box" },
            { &withText, "icon-button-with-text" },
            { &settings, "icon-button-primary" },
            { &soloOn, "icon-button-solo-on" },
            { &muteOn, "icon-button-mute-on" },
            { &round, "icon-button-circular" },
            { &icon, "icon-component" },
            { &legacy, "legacy-icon-button" },
            { &legacyOn, "legacy-icon-button-on" },
            { &theme, "theme-toggle-button" },
            { &newVersion, "new-version-button" },
        };

        std::vector<juce::Component*> all;

        for (auto& [widget, name] : named)
        {
            // The ID becomes part of the file name, as in "widget-bold-label-dark". Setting it
            // again on a later call changes nothing.
            widget->setComponentID (name);
            all.push_back (widget);
        }

        for (int i = 0; i < (int) std::size (states); ++i)
        {
            states[i].setComponentID ("connection-state-" + juce::String (states[i].state.toString()));
            all.push_back (&states[i]);
        }

        return all;
    }

    void resized() override
    {
        // The panel's inset of 8 and its header of 23 end at y = 31, so the first row at 40 is
        // clear of both. The ninth row starts at 280 and ends at 304, above the panel's lower edge
        // at 322.
        const auto row = [] (int index) { return 40 + index * 30; };
        regular.setBounds (16, row (0), 130, 24);
        bold.setBounds (16, row (1), 130, 24);
        panel.setBounds (16, row (2), 130, 24);
        black.setBounds (16, row (3), 130, 24);
        primary.setBounds (16, row (4), 130, 24);
        outlined.setBounds (16, row (5), 130, 24);
        fixed.setBounds (16, row (6), 130, 24);
        address.setBounds (16, row (7), 130, 24);
        panelAddress.setBounds (16, row (8), 130, 24);

        integer.setBounds (160, row (0), 80, 24);
        decimal.setBounds (160, row (1), 80, 24);
        withText.setBounds (160, row (2), 120, 24);
        settings.setBounds (160, row (3), 24, 24);
        soloOn.setBounds (190, row (3), 24, 24);
        muteOn.setBounds (220, row (3), 24, 24);
        round.setBounds (250, row (3), 24, 24);
        icon.setBounds (160, row (4), 24, 24);
        legacy.setBounds (190, row (4), 24, 24);
        legacyOn.setBounds (220, row (4), 24, 24);
        theme.setBounds (160, row (5), 64, 24);
        newVersion.setBounds (160, row (6), 170, 24);

        // Three to a row, 40 pixels apart: the sixth button, i = 5, goes to x = 300 + 2 * 40 = 380
        // in the second row.
        for (int i = 0; i < (int) std::size (states); ++i)
            states[i].setBounds (300 + (i % 3) * 40, row (i / 3), 30, 24);
    }

    void paint (juce::Graphics& g) override
    {
        // A copy, because the call shrinks it to the inside of the panel. The widgets have fixed
        // places, so the result is not used.
        auto area = getLocalBounds();
        drawPanelOnBackground (g, area, true, "Widgets", "settings_24px");
    }

    RegularLabel regular;
    BoldLabel bold;
    PanelLabel panel;
    RegularLabel black;
    TextBox primary { StyleNames::textBoxPrimary }, outlined { StyleNames::textBoxOutlined }, fixed;
    IPAddressLabel<TextBox> address;
    IPAddressLabel<PanelLabel> panelAddress;
    IntegerNumberBox integer;
    FloatNumberBox decimal;
    IconButton withText { "settings_24px", 0.65f, StyleNames::buttonSecondary },
        settings { "settings_24px", 0.65f, StyleNames::buttonPrimary },
        soloOn { "solo", 0.65f, StyleNames::buttonTranslucentSolo },
        muteOn { "power_rounded_24px", 0.65f, StyleNames::buttonTranslucentMute },
        round { "power_rounded_24px", 0.5f, StyleNames::buttonPrimaryMute };
    // Both colours are taken once, at construction. That is enough here because ids 41 and 20 are
    // black and white in either theme.
    IconComponent icon { "halo-ring", getColourForId (41), getColourForId (20) };
    LegacyIconButton legacy, legacyOn;
    // Has to stay above theme and states: members are initialised in the order of their
    // declaration, and the initialisers of those two read this reference.
    const Engine& engine; // the test's, whose user interface has the icons
    ThemeToggleButton theme { engine };
    NewVersionButton newVersion;
    ConnectionStateButton states[6] { ConnectionStateButton (engine), ConnectionStateButton (engine),
                                      ConnectionStateButton (engine), ConnectionStateButton (engine),
                                      ConnectionStateButton (engine), ConnectionStateButton (engine) };
};
} // namespace

using WidgetImages = WidgetTest;

TEST_F (WidgetImages, EveryWidgetInTheDarkAndTheLightTheme)
{
    // Local to the test, so it is destroyed, and leaves the window, before the fixture's
    // TearDown() runs and before the engine it refers to is gone.
    WidgetSampler sampler { engine };
    show (sampler, { 0, 0, 460, 330 });
    pumpMessages(); // the bound values reach their labels
    // ASSERTs, so that no images are saved of widgets whose values have not arrived.
    ASSERT_EQ (sampler.address.label.getText(), "192.168.1.1");
    ASSERT_EQ (sampler.decimal.label.getText(), "0.33");

    for (int theme : { 0, 1 })
    {
        // Has to come before the rendering: it sets the theme index, refreshes the look and feel
        // and tells the widgets in the window. TearDown() goes back to theme 0.
        useTheme (theme);
        const juce::String name = theme == 0 ? "dark" : "light";
        const auto image = renderComponent (sampler);
        saveTestImage (image, "widgets-" + name);

        // Each picture is cut from the one rendered sheet, so the panel shows behind the widget.
        // The bounds are relative to the sampler, as are the pixels of its image.
        for (auto* widget : sampler.getWidgets())
            saveTestImage (image.getClippedImage (widget->getBounds()),
                           "widget-" + widget->getComponentID() + "-" + name);

        // Text in the theme's colour on the labels, the accent on the notice.
        EXPECT_LT (distanceToNearestPixel (image, sampler.regular.getBounds(), getThemedColour (41, 20)), 40) << name;
        // Thin text may have no pixel of the pure colour because of its smoothed edges, so the
        // nearest one may be up to 39 off in a channel.
        EXPECT_LT (distanceToNearestPixel (image, sampler.black.getBounds(), juce::Colours::black), 40) << name;
        // The accent differs between the themes, so it is looked up after the switch. The notice
        // covers 170 * 24 = 4080 pixels, of which more than 50 have to be in it.
        EXPECT_GT (countPixels (image, sampler.newVersion.getBounds(), getColourForId (ColourIds::accent)), 50) << name;
    }
}
