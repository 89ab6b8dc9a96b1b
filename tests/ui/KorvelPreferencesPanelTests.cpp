/*
 * Checks the preferences panel against the settings behind it, in both directions: from stored
 * value to shown text, and from the user's choice to stored value. The fixture owns the settings;
 * a test that needs stored values writes them before it makes its panel, because the panel shows
 * what it finds as it opens. A choice arrives by message, so the tests pump messages before they
 * look. The last test fixes where captions and lists lie at two widths.
 */
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "engine/KorvelEngine.h"
#include "support/ComponentImages.h"
#include "support/MessageLoop.h"
#include "support/TemporaryUserFolders.h"
#include "ui/KorvelPreferencesPanel.h"
#include "ui/UserInterface.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;
using Panel = KorvelPreferencesPanel;

class PreferencesTest : public ::testing::Test
{
protected:
    juce::String shown (int row) { return panel->getComboBox (row)->getText(); }

    /** Chooses an item as the user would, and lets the change arrive. */
    void choose (int row, const juce::String& text)
    {
        auto* box = panel->getComboBox (row);

        // If no item has the text, nothing is chosen and nothing is stored, so the caller's check
        // sees the old value. The notification is asynchronous and has no effect until the
        // messages are pumped below.
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == text)
                box->setSelectedItemIndex (i, juce::sendNotificationAsync);

        testing_support::pumpMessages();
    }

    juce::var stored (const juce::Identifier& key) { return settings.getPropertiesFile().getValue (key.toString()); }

    TemporaryUserFolders folders;
    ApplicationSettings settings { Clock::system() };
    KorvelEngine engine; // whose user interface draws the panel's icons
    UserInterface userInterface { engine };
    std::unique_ptr<Panel> panel;
};
} // namespace

TEST_F (PreferencesTest, FreshSettingsShowTheirDefaultsAndOpeningStoresNothing)
{
    panel = std::make_unique<Panel> (settings);
    // Taken before messages run: a notification posted while the lists were filled would arrive in
    // the pump and show up as a changed property.
    const auto before = settings.getPropertiesFile().getAllProperties();
    testing_support::pumpMessages();

    EXPECT_EQ (shown (Panel::initialContentRow), "Empty");
    EXPECT_EQ (shown (Panel::oscDefaultTypeRow), "Address & Port");
    // Shown as Disable although the setting still reads as 0, while choosing Disable stores 1.
    EXPECT_EQ (shown (Panel::crashReportingRow), "Disable");
    EXPECT_EQ (shown (Panel::gloveTypeRow), "Always Ask");

    // The start-up question is still to be asked.
    EXPECT_EQ (settings.getPropertiesFile().getIntValue (IDs::ConsentToCrashReports.toString()), 0);
    EXPECT_EQ (settings.getPropertiesFile().getAllProperties(), before);
}

TEST_F (PreferencesTest, StoredValuesAreShownAndUnknownOnesShowNothingWithoutBeingRewritten)
{
    settings.setValue (IDs::MappingOutputInitialContent, 2);
    // No item stands for 0 here, so this list shows no text, while the glove type below, which its
    // list does not offer, falls back to Always Ask. Both must keep their stored value.
    settings.setValue (IDs::OscOutputsDefaultType, 0);
    settings.setValue (IDs::ConsentToCrashReports, 2);
    settings.setValue (IDs::DefaultGloveType, "HaloRingDevice");

    panel = std::make_unique<Panel> (settings);
    testing_support::pumpMessages();

    EXPECT_EQ (shown (Panel::initialContentRow), "OSC Message");
    EXPECT_EQ (shown (Panel::oscDefaultTypeRow), "");
    EXPECT_EQ (shown (Panel::crashReportingRow), "Enable");
    EXPECT_EQ (shown (Panel::gloveTypeRow), "Always Ask");
    EXPECT_EQ ((int) stored (IDs::OscOutputsDefaultType), 0);
    EXPECT_EQ (stored (IDs::DefaultGloveType).toString(), "HaloRingDevice");

    settings.setValue (IDs::DefaultGloveType, "DuverGloveDevice");
    EXPECT_EQ (Panel (settings).getComboBox (Panel::gloveTypeRow)->getText(), "Ondo Glove (2019+)");
}

TEST_F (PreferencesTest, EachChoiceOfTheUserIsStoredAsItsSettingsValue)
{
    panel = std::make_unique<Panel> (settings);

    struct Case
    {
        int row;
        const char* item;
        juce::Identifier key;
        juce::var value;
    };

    // The order matters: a combo box sends nothing when the item chosen is the one it already has,
    // so the defaults Always Ask, Disable and Empty come after another item of their row. Values
    // are compared as text because the properties file keeps them so: 2 is read back as "2".
    for (const auto& c : {
             Case { Panel::gloveTypeRow, "Ondo Glove (2019+)", IDs::DefaultGloveType, "DuverGloveDevice" },
             Case { Panel::gloveTypeRow, "Ondo Glove (2025+)", IDs::DefaultGloveType, "OndoGloveV2Device" },
             Case { Panel::gloveTypeRow, "Always Ask", IDs::DefaultGloveType, "" },
             Case { Panel::crashReportingRow, "Enable", IDs::ConsentToCrashReports, 2 },
             Case { Panel::crashReportingRow, "Disable", IDs::ConsentToCrashReports, 1 },
             Case { Panel::initialContentRow, "OSC Message", IDs::MappingOutputInitialContent, 2 },
             Case { Panel::initialContentRow, "Empty", IDs::MappingOutputInitialContent, 0 },
             Case { Panel::oscDefaultTypeRow, "Destination", IDs::OscOutputsDefaultType, 2 },
         })
    {
        SCOPED_TRACE (c.item);
        choose (c.row, c.item);
        EXPECT_EQ (stored (c.key).toString(), c.value.toString());
    }
}

TEST_F (PreferencesTest, SectionsAndRowsTakeTheirBandsAndKeepTheirWidthsWhenResized)
{
    panel = std::make_unique<Panel> (settings);
    EXPECT_EQ (panel->getBounds(), Rect (0, 0, 400, 500));

    struct Row
    {
        int key;
        int top;
    };

    for (int width : { 400, 600 })
    {
        SCOPED_TRACE (width);
        panel->setSize (width, 500);

        // Lists are 130 wide and end 20 before the right edge: at width 400 they start at 250, at
        // width 600 at 450.
        for (auto r : { Row { Panel::initialContentRow, 70 }, Row { Panel::oscDefaultTypeRow, 100 },
                        Row { Panel::crashReportingRow, 130 }, Row { Panel::gloveTypeRow, 210 } })
            EXPECT_EQ (panel->getComboBox (r.key)->getBounds(), Rect (width - 150, r.top, 130, 20));

        auto* general = testing_support::findChild<PanelLabel> (*panel, {});
        ASSERT_NE (general, nullptr);
        EXPECT_EQ (general->getText(), "General");
        EXPECT_EQ (general->getBounds(), Rect (20, 40, width - 40, 20));
        EXPECT_FLOAT_EQ (general->getFont().getHeight(), 16.0f);
        EXPECT_TRUE (general->getFont().isBold());
    }

    // Captions run from x 20 to the gap before their list.
    for (auto* child : panel->getChildren())
    {
        auto* label = dynamic_cast<PanelLabel*> (child);

        if (label != nullptr && label->getText() == "Default Ondo Glove Type")
        {
            // The loop above left the panel 600 wide: a full row is 600 - 40 = 560, and with 150
            // taken off the caption ends at 430, 20 before its list at 450.
            EXPECT_EQ (label->getBounds(), Rect (20, 210, 560 - 150, 20));
        }

        if (label != nullptr && label->getText() == "Ondo Gloves")
        {
            EXPECT_EQ (label->getBounds(), Rect (20, 180, 560, 20));
        }
    }

    panel->setSize (400, 500);
    testing_support::saveTestImage (testing_support::renderComponent (*panel), "Preferences");
}
