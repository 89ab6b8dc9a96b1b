/*
 * Checks how ApplicationSettings loads, completes and stores its settings file, by running it in a
 * temporary user folder and comparing the XML it leaves there. Time comes from a ManualClock, so
 * the delayed write falls due when a test advances the clock, and waitForWrites is called before
 * the file is looked at. Destroying the settings object stores what is still pending, which is why
 * several tests put it in an inner scope and read the file, or open a second ApplicationSettings,
 * once that scope has closed. Expected contents are ordered name and value pairs, so order and
 * repeated keys count as well as values.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "support/MessageLoop.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// One name and value pair, used both for a VALUE element of the file and for a recorded listener
// call. Both texts are compared exactly, so "1.0" and "1" differ.
struct Entry
{
    juce::String name, value;
    bool operator== (const Entry& other) const { return name == other.name && value == other.value; }
};

// GoogleTest finds this through argument-dependent lookup and prints a failed comparison as
// name=value instead of raw bytes.
void PrintTo (const Entry& e, std::ostream* os) { *os << e.name << "=" << e.value; }

class ApplicationSettingsTest : public ::testing::Test
{
protected:
    // This has to match the place ApplicationSettings picks by itself, since no test hands it a
    // path.
    juce::File settingsFile() const { return folders.getRoot().getChildFile ("Korvel/Korvel.settings"); }

    // Keeps the elements in document order, repeated names included. A missing file, broken XML or
    // another root tag gives an empty list, so check the size before indexing into the result.
    std::vector<Entry> readFile() const
    {
        std::vector<Entry> entries;
        auto doc = juce::parseXML (settingsFile());

        if (doc == nullptr || ! doc->hasTagName ("PROPERTIES"))
            return entries;

        for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
            entries.push_back ({ e->getStringAttribute ("name"), e->getStringAttribute ("val") });

        return entries;
    }

    // The argument goes in as raw XML, so a test can write what it likes, such as the same key
    // twice.
    void writeFile (const juce::String& valueElements)
    {
        // The folder must exist before the text can be written, and the tests write the file
        // before they make any settings object.
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + valueElements +
                                        "</PROPERTIES>\n");
    }

    ManualClock clock;
    TemporaryUserFolders folders;
};

// The 27 keys in the order the program writes them, each with its default as stored text.
// Comparing the whole vector catches a key that is missing, added or moved.
const std::vector<Entry> tableDefaults {
    { "UITheme", "0" },
    { "RecentFiles", "" },
    { "ShowWelcomeWindowOnStartup", "1" },
    { "SceneSwitchMidiChannel", "1" },
    { "ArrangementSwitchMidiChannel", "2" },
    { "AgreedToEULA", "0" },
    { "UserFeedbackEmail", "" },
    { "UserFeedbackName", "" },
    { "DuverConfigRouterName", "" },
    { "EnableXsensSuitDevice", "0" },
    { "EnableRoridoDevice", "0" },
    { "EnableSensorModuleDevice", "0" },
    { "EnableDuvororevo", "0" },
    { "EnableIMUMocapDevice", "0" },
    { "EnableOndoGlovesV2Device", "0" },
    { "MappingOutputInitialContent", "0" },
    { "SceneNotesFontSize", "14" },
    { "DuverZaridUouterRegion", "2" },
    { "DuverGloveEnableMagnetometer", "1" },
    { "DefaultGloveType", "" },
    { "DuverGloveHealthCheckTesterName", "" },
    { "GloveHealthCheckTestType", "1" },
    { "DuverGloveUseDUVERCase", "0" },
    { "OscOutputsDefaultType", "1" },
    { "UserInterfaceScale", "1.0" },
    { "ConsentToCrashReports", "0" },
    { "DeveloperKey", "" },
};
} // namespace

TEST_F (ApplicationSettingsTest, FirstStartWritesAllDefaultsInTableOrderAfterTheDelayAndSecondStartReadsThem)
{
    ASSERT_FALSE (settingsFile().exists());

    {
        ApplicationSettings settings { clock };

        // One millisecond short of the delay. Waiting for writes first shows that the file is
        // absent because nothing was due, not because a write is still under way.
        clock.advance (2999);
        ASSERT_TRUE (settings.waitForWrites (testing_support::scaledTimeout (30000)));
        EXPECT_FALSE (settingsFile().exists());
        clock.advance (1);
        ASSERT_TRUE (settings.waitForWrites (testing_support::scaledTimeout (30000)));
        ASSERT_TRUE (settingsFile().exists());
        EXPECT_EQ (readFile(), tableDefaults);
    }

    // The first object is gone by now, so this text includes anything its destructor may have
    // stored.
    const auto written = settingsFile().loadFileAsString();

    ApplicationSettings second { clock };
    EXPECT_EQ (second.getPropertiesFile().getAllProperties().size(), (int) tableDefaults.size());
    EXPECT_EQ (second.getPropertiesFile().getIntValue ("SceneNotesFontSize"), 14);
    EXPECT_TRUE (second.getPropertiesFile().getBoolValue ("ShowWelcomeWindowOnStartup"));
    EXPECT_EQ (second.getUserInterfaceScale(), 1.0f);

    // A second start that finds all its keys has nothing to add, so the file keeps its text even
    // well past the 3000 ms delay.
    clock.advance (10000);
    ASSERT_TRUE (second.waitForWrites (testing_support::scaledTimeout (30000)));
    EXPECT_EQ (settingsFile().loadFileAsString(), written);
}

TEST_F (ApplicationSettingsTest, StoredValuesSurviveAndMissingKeysAreAppendedWithTheirDefaults)
{
    // The key comparison is case-sensitive: "uitheme" is not UITheme.
    writeFile ("<VALUE name=\"SceneNotesFontSize\" val=\"18\"/><VALUE name=\"uitheme\" val=\"1\"/>"
               "<VALUE name=\"UserInterfaceScale\" val=\"1.2\"/>");

    ApplicationSettings settings { clock };
    clock.advance (3000);
    ASSERT_TRUE (settings.waitForWrites (testing_support::scaledTimeout (30000)));

    const auto entries = readFile();
    // Two of the three stored names are table keys, so 25 of the 27 defaults are appended: 3 + 25
    // = 28.
    ASSERT_EQ (entries.size(), tableDefaults.size() + 1);
    EXPECT_EQ (entries[0], (Entry { "SceneNotesFontSize", "18" }));
    EXPECT_EQ (entries[1], (Entry { "uitheme", "1" }));
    EXPECT_EQ (entries[2], (Entry { "UserInterfaceScale", "1.2" }));
    // Appended defaults follow the stored entries in table order, so the head of the table comes
    // right after them and its last key ends the file.
    EXPECT_EQ (entries[3], (Entry { "UITheme", "0" }));
    EXPECT_EQ (entries.back(), (Entry { "DeveloperKey", "" }));
    EXPECT_EQ (settings.getUserInterfaceScale(), 1.2f); // one the menu offers
}

namespace
{
struct RecordingSettingsListener : ondo::SettingsInterface::Listener
{
    void settingChanged (const juce::Identifier& key, const juce::var& value) override
    {
        calls.push_back ({ key.toString(), value.toString() });
    }

    std::vector<Entry> calls;
};
} // namespace

TEST_F (ApplicationSettingsTest, RecentFilesKeepTheFirstTenThatStillExistAndAreStoredAtExit)
{
    juce::StringArray lines;

    // Twelve paths are stored and Show3 is not created. Nine are expected back, Show0 to Show9
    // without Show3: Show10 and Show11 do not move up, so the cut to ten comes before the missing
    // file is taken out.
    for (int i = 0; i < 12; ++i)
    {
        auto f = folders.getRoot().getChildFile ("Show" + juce::String (i) + ".korvel");

        if (i != 3)
            f.create();

        lines.add (f.getFullPathName());
    }

    {
        // Scoped so that its destructor stores the list before the ApplicationSettings below reads
        // it; the clock is not advanced.
        ondo::SettingsInterface earlierRun (clock, "Korvel", "settings", "Korvel");
        earlierRun.setValue (IDs::RecentFiles, lines.joinIntoString ("\n"));
    }

    juce::StringArray expected;

    for (int i = 0; i < 10; ++i)
        if (i != 3)
            expected.add (lines[i]);

    RecordingSettingsListener listener;
    const auto newest = folders.getRoot().getChildFile ("New.korvel");

    {
        // Whether each is still there is looked at off the message thread, as the program asks at its start: the one
        // that is not goes once the look has answered.
        FileWork work;
        ApplicationSettings settings { clock };
        settings.getRecentFiles().lookAtFiles (work, true);
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&] { return settings.getRecentFiles().getAllFilenames() == expected; }, 30000))
            << settings.getRecentFiles().toString();

        // Added only after the missing file has gone, so the single call counted below comes from
        // the new entry and not from that removal.
        settings.addListener (&listener);
        // New.korvel does not exist on disk and still stays in the list: existence is tested by
        // lookAtFiles, not when a file is added.
        settings.getRecentFiles().addFile (newest);
    }

    expected.insert (0, newest.getFullPathName());
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0], (Entry { "RecentFiles", expected.joinIntoString ("\n") }));

    ApplicationSettings again { clock };
    EXPECT_EQ (again.getText (IDs::RecentFiles), expected.joinIntoString ("\n"));
}

TEST_F (ApplicationSettingsTest, SwitchIsOnOnlyWhenItsIntegerValueIsOne)
{
    ApplicationSettings settings { clock };

    for (auto [text, on] : std::vector<std::pair<juce::String, bool>> {
             { "1", true }, { "0", false }, { "2", false }, { "-1", false }, { "yes", false }, { "", false } })
    {
        // The integer reading has to be exactly 1. A test for nonzero would turn "2" and "-1" on;
        // "yes" and the empty text read as 0.
        settings.setValue (IDs::EnableXsensSuitDevice, text);
        EXPECT_EQ (settings.isOn (IDs::EnableXsensSuitDevice), on) << text;
    }
}

TEST_F (ApplicationSettingsTest, AKeyAddedByHandBesideTheWrittenDefaultWinsWhereverItStandsAndIsKeptAsOneLine)
{
    // After a first start the file holds every key with its default; the user adds lines switching three kinds on,
    // one before the written default, one after it, and one that only repeats the default.
    writeFile ("<VALUE name=\"EnableSensorModuleDevice\" val=\"1\"/>"
               "<VALUE name=\"EnableSensorModuleDevice\" val=\"0\"/>"
               "<VALUE name=\"EnableXsensSuitDevice\" val=\"0\"/>"
               "<VALUE name=\"EnableXsensSuitDevice\" val=\"1\"/>"
               "<VALUE name=\"EnableIMUMocapDevice\" val=\"0\"/>"
               "<VALUE name=\"EnableIMUMocapDevice\" val=\"0\"/>"
               "<VALUE name=\"SceneNotesFontSize\" val=\"14\"/>"
               "<VALUE name=\"SceneNotesFontSize\" val=\"20\"/>");

    {
        // The clock is not advanced in this scope, so the merged lines reach the file when the
        // object is destroyed.
        ApplicationSettings settings { clock };
        EXPECT_TRUE (settings.isOn (IDs::EnableSensorModuleDevice));
        EXPECT_TRUE (settings.isOn (IDs::EnableXsensSuitDevice));
        EXPECT_FALSE (settings.isOn (IDs::EnableIMUMocapDevice));
        EXPECT_EQ (settings.getPropertiesFile().getIntValue ("SceneNotesFontSize"), 20);
    }

    // Written back at quit with one line per key, holding what the user set.
    std::map<juce::String, std::vector<juce::String>> lines;

    // Values are gathered in a vector per key, so a duplicate left in the file would show as a
    // second element.
    for (auto& entry : readFile())
        lines[entry.name].push_back (entry.value);

    EXPECT_EQ (lines["EnableSensorModuleDevice"], std::vector<juce::String> { "1" });
    EXPECT_EQ (lines["EnableXsensSuitDevice"], std::vector<juce::String> { "1" });
    EXPECT_EQ (lines["EnableIMUMocapDevice"], std::vector<juce::String> { "0" });
    EXPECT_EQ (lines["SceneNotesFontSize"], std::vector<juce::String> { "20" });

    ApplicationSettings again { clock };
    EXPECT_TRUE (again.isOn (IDs::EnableSensorModuleDevice));
}
