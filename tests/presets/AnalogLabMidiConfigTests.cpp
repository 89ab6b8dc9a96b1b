#include "core/ApplicationSettings.h"
#include "core/UnsavedWork.h"
#include "platform/ProgramStarter.h"
#include "presets/AnalogLabMidiConfig.h"
#include "presets/PresetAttachments.h"
#include "presets/PresetTestHelpers.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/ProvidedSettings.h"
#include "support/RecordingFileOpener.h"
#include "support/ScriptedAlerts.h"
#include "support/SwappedAfterTheLook.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The comment inside is looked for in the backup, which shows that the former file was kept as
// text. The window element has nothing to do with MIDI and shows whether the rest of the file is
// carried through.
const char* const analogLabPreferences = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode version="5">
  <!-- written by the synthesizer -->
  <midiconfig name="Factory"><control id="1" cc="74"/></midiconfig>
  <midiconfig name="Lead"><control id="1" cc="1"/></midiconfig>
  <defaultmidiconfig name="Factory"/>
  <window width="800"/>
</rootnode>
)";

/** Notes every program it is asked to start, and starts none. */
struct RecordingProgramStarter final : public ProgramStarter
{
    // Answers true so that the caller goes on as though the program had started.
    bool start (const juce::File& program) override
    {
        started.push_back (program);
        return true;
    }

    std::vector<juce::File> started;
};

// Gives each test an engine with scripted alerts, a settings object, a folder of its own and the
// means to build presets that carry a configuration. Without install() the settings name no
// synthesizer.
class AnalogLabTest : public EngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    void SetUp() override
    {
        platformSeams.set<FileOpener> (&opener).set<ProgramStarter> (&starter);
        EngineTest::SetUp();
        settings = std::make_unique<ProvidedSettings> (*engine);
    }

    void TearDown() override
    {
        // The settings object was made from the engine, so it goes before the base class tears
        // down.
        settings.reset();
        EngineTest::TearDown();
    }

    /** Installs the synthesizer: a program file and the preferences above, both named in the settings. */
    void install (const char* preferencesText = analogLabPreferences)
    {
        // Any content will do, as the recording starter does not run it.
        program.replaceWithText ("not really a program");
        preferences.replaceWithText (preferencesText);
        settings->setValue (IDs::AnalogLabProgramFile, program.getFullPathName());
        settings->setValue (IDs::AnalogLabPreferencesFile, preferences.getFullPathName());
    }

    // Reads the file again at each call, so a test sees what is on disk at that moment and not an
    // earlier state.
    juce::ValueTree readPreferences() { return AnalogLab::loadXmlValueTree (preferences); }

    /** The configuration's file as an attachment of a preset, under the given attachment name. */
    std::shared_ptr<Preset> presetCarrying (const juce::String& fileName, const juce::String& configName)
    {
        // A ValueTree is a handle to shared data: what is appended through this one after the
        // preset was made is seen by the preset too. The list appended to below is there because
        // the preset's constructor has run; the tree starts without children.
        juce::ValueTree tree (IDs::PRESET);
        auto preset = std::make_shared<Preset> (*engine, tree);
        // The name inside the XML is given apart from the file name, so that a test can make the
        // two differ and see which one counts.
        const auto xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<midiconfig name=\"" + configName +
                         "\"><control id=\"7\" cc=\"11\"/></midiconfig>\n";
        tree.getChildWithName (IDs::ASSOCIATEDPROJECTLIST)
            .appendChild (juce::ValueTree (IDs::ASSOCIATEDPROJECT,
                                           { { IDs::ResourceType, "0" },
                                             { IDs::FileName, fileName },
                                             { IDs::FileData, PresetAttachments::encode (juce::MemoryBlock (
                                                                  xml.toRawUTF8(), xml.getNumBytesAsUTF8())) } }),
                          nullptr);
        return preset;
    }

    juce::StringArray configNames()
    {
        juce::StringArray names;

        for (const auto& child : readPreferences())
            if (child.hasType (IDs::AnalogLab::midiconfig))
                names.add (child[IDs::AnalogLab::name].toString());

        return names;
    }

    // Gives an empty string where the preferences have no default element, because a missing child
    // is an invalid tree whose properties are void.
    juce::String defaultName()
    {
        return readPreferences().getChildWithName (IDs::AnalogLab::defaultmidiconfig)[IDs::AnalogLab::name].toString();
    }

    TemporaryUserFolders userFolders;
    std::unique_ptr<ProvidedSettings> settings;
    // Declared before the two files below, whose initialisers use it.
    testing_support::TemporaryFolder folder;
    juce::File program = folder.getChildFile ("Analog Lab V");
    juce::File preferences = folder.getChildFile ("plugin.prefmidi.xml");
    juce::File loadFolder; // made by the last install

    /** Installs the preset's files as a load does; whether they were installed. */
    bool installFilesOf (Preset& preset)
    {
        // There are two waits because there are two pieces of work: the attachments are installed
        // first, and the preferences are written by a file worker of their own. Without the second
        // wait a test could read the preferences before the change.
        const auto installed = preset_testing::installAndWait (preset, folder.get());
        EXPECT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork())); // the configuration's
        loadFolder = installed.folder;
        // The answer is optional: an install that gave none compares unequal to true and counts as
        // not installed.
        return installed.answer == true;
    }
    RecordingProgramStarter starter;
    // A shorter name for the starter's own list, so it has to come after the starter.
    std::vector<juce::File>& started = starter.started;
    ScriptedAlerts alerts;
    RecordingFileOpener opener;
};
} // namespace

TEST_F (AnalogLabTest, NotInstalledByDefaultSoLoadingTellsTheUserAndChangesNothing)
{
    // No install() here: the settings are as they come, and they name no program.
    EXPECT_FALSE (AnalogLab::isAnalogLabInstalled (*engine));
    EXPECT_EQ (AnalogLab::getProgramFile (*engine), juce::File());

    alerts.answerWith = 0;
    auto preset = presetCarrying ("Arturia Midi Config - [Lead] - 2026-01-05-10-30.xml", "Lead");
    EXPECT_TRUE (installFilesOf (*preset));

    // The configuration is still written beside the other attachments.
    EXPECT_TRUE (loadFolder.getChildFile ("Arturia Midi Config - [Lead] - 2026-01-05-10-30.xml").existsAsFile());
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Analog Lab V Not Installed");
    EXPECT_TRUE (alerts.shown[0].message.startsWith ("You do not have Analog Lab V."));
    EXPECT_TRUE (started.empty());
    EXPECT_TRUE (opener.launched.empty());
}

TEST_F (AnalogLabTest, AnAttachedConfigurationIsAddedUnderItsBracketedNameAndMadeDefault)
{
    install();
    // The brackets say "Stage" and the XML says "Original"; the name in the brackets is the one
    // that must arrive.
    auto preset = presetCarrying ("Arturia Midi Config - [Stage] - 2026-01-05-10-30.xml", "Original");
    EXPECT_TRUE (installFilesOf (*preset));

    EXPECT_EQ (configNames(), juce::StringArray ({ "Factory", "Lead", "Stage" }));
    EXPECT_EQ (defaultName(), "Stage");
    EXPECT_EQ (readPreferences().getChildWithName ("window")["width"].toString(), "800");   // the rest carried through
    const auto added = readPreferences().getChild (readPreferences().getNumChildren() - 1); // appended last
    EXPECT_TRUE (added.hasType (IDs::AnalogLab::midiconfig));
    // 11 is the controller that presetCarrying() writes, so the attached element came in with its
    // content and not just its name.
    EXPECT_EQ (added.getChild (0)["cc"].toString(), "11");

    // The former file is kept; the synthesizer is started; nothing is opened as a document.
    EXPECT_TRUE (preferences.getSiblingFile ("plugin.prefmidi.xml.bak").loadFileAsString().contains ("written by"));
    ASSERT_EQ (started.size(), 1u);
    EXPECT_EQ (started[0], program);
    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_TRUE (opener.launched.empty());
}

TEST_F (AnalogLabTest, ThePreferencesAreWrittenByTheirFoldersWorkerAndTheSynthesizerStartsOnceTheyAre)
{
    install();
    const auto before = preferences.loadFileAsString();
    auto preset = presetCarrying ("Arturia Midi Config - [Stage] - 2026-01-05-10-30.xml", "Original");

    {
        // As preferences on a disk that does not answer: the load goes on, and the window with it.
        testing_support::HeldFolderWork held (preferences.getParentDirectory(), engine->getUnsavedWork().getFileWork());
        // Calls the helper directly, because installFilesOf() also waits for the file work, which
        // is held until this block ends.
        ASSERT_EQ (preset_testing::installAndWait (*preset, folder.get()).answer, true);
        EXPECT_TRUE (testing_support::messageThreadAnswers());
        EXPECT_EQ (preferences.loadFileAsString(), before);
        EXPECT_TRUE (started.empty());
    }

    ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork()));
    EXPECT_EQ (defaultName(), "Stage");
    // Exactly one start, made after the write: the list was still empty while the folder's work
    // was held.
    EXPECT_EQ (started, std::vector<juce::File> { program });
}

TEST_F (AnalogLabTest, PreferencesWithNamesOutsideAsciiAreReadAndCarriedThrough)
{
    install();

    // As the synthesizer may write them in another language: an element and an attribute named outside ASCII.
    const char* const localised = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode version=\"5\">\n"
                                  "  <midiconfig name=\"Factory\"><control id=\"1\" cc=\"74\"/></midiconfig>\n"
                                  "  <defaultmidiconfig name=\"Factory\"/>\n"
                                  "  <R\xc3\xa9glage valeur=\"1\" fen\xc3\xaatre=\"800\"/>\n"
                                  "</rootnode>\n";
    // Written as raw bytes, since a juce::String made from a char pointer expects ASCII. The
    // hexadecimal escapes above end where they should because the letters after them, g and t, are
    // not hexadecimal digits; a letter from a to f there would be read as part of the escape.
    ASSERT_TRUE (preferences.replaceWithData (localised, std::strlen (localised)));

    auto preset = presetCarrying ("Arturia Midi Config - [Stage] - 2026-01-05-10-30.xml", "Original");
    EXPECT_TRUE (installFilesOf (*preset));

    EXPECT_EQ (configNames(), juce::StringArray ({ "Factory", "Stage" }));
    EXPECT_EQ (defaultName(), "Stage");
    const auto carried = readPreferences().getChildWithName (juce::String::fromUTF8 ("R\xc3\xa9glage"));
    EXPECT_EQ (carried[juce::Identifier (juce::String::fromUTF8 ("fen\xc3\xaatre"))].toString(), "800");
    EXPECT_EQ (started.size(), 1u);
}

TEST_F (AnalogLabTest, AnExistingNameIsNotAddedButMadeDefaultAndAnUnchangedFileIsNotRewritten)
{
    install();
    auto preset = presetCarrying ("Arturia Midi Config - [Lead] - 2026-01-05-10-30.xml", "Lead");
    EXPECT_TRUE (installFilesOf (*preset));

    EXPECT_EQ (configNames(), juce::StringArray ({ "Factory", "Lead" }));
    EXPECT_EQ (defaultName(), "Lead");

    // Lead is the default now: installing it again changes nothing, so the file is left alone.
    const auto written = preferences.loadFileAsString();
    // The backup of the first install is removed, so that a second rewrite would give itself away
    // by making a new one.
    preferences.getSiblingFile ("plugin.prefmidi.xml.bak").deleteFile();
    EXPECT_FALSE (AnalogLab::setAnalogLabDefaultMidiConfig (
        *engine, loadFolder.getChildFile ("Arturia Midi Config - [Lead] - 2026-01-05-10-30.xml"), "Lead"));
    EXPECT_EQ (preferences.loadFileAsString(), written);
    EXPECT_FALSE (preferences.getSiblingFile ("plugin.prefmidi.xml.bak").exists());
}

TEST_F (AnalogLabTest, NamesComeFromTheBracketsAndOnlyTheExactPrefixCounts)
{
    // The name is what lies between the first opening bracket and the closing bracket after it:
    // "[A] - [B]" gives "A". With no brackets, or with one that is not closed, it is empty.
    const std::pair<const char*, const char*> names[] = {
        { "Arturia Midi Config - [Lead] - 2026-01-05-10-30.xml", "Lead" },
        { "Arturia Midi Config.xml", "" },
        { "Arturia Midi Config - [Open.xml", "" },
        { "Arturia Midi Config - [A] - [B].xml", "A" },
    };

    for (auto [file, name] : names)
        EXPECT_EQ (AnalogLab::configNameFromFileName (file), name) << file;

    // Without brackets the configuration goes in under an empty name; preferences without a default get none.
    install ("<rootnode><midiconfig name=\"Factory\"/></rootnode>");
    // "Mine" inside the XML does not fill in for the missing brackets: the configuration is listed
    // under the empty name.
    auto preset = presetCarrying ("Arturia Midi Config.xml", "Mine");
    EXPECT_TRUE (installFilesOf (*preset));
    EXPECT_EQ (configNames(), juce::StringArray ({ "Factory", "" }));
    EXPECT_FALSE (readPreferences().getChildWithName (IDs::AnalogLab::defaultmidiconfig).isValid());

    // In lower case it is an ordinary attachment, offered to be opened.
    alerts.answerWith = 0;
    auto ordinary = presetCarrying ("arturia midi config - [Lead].xml", "Lead");
    EXPECT_TRUE (installFilesOf (*ordinary));
    EXPECT_EQ (configNames(), juce::StringArray ({ "Factory", "" }));
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Open Attached File?");
}

TEST_F (AnalogLabTest, ChoosingWritesTheChosenConfigurationUnderASafeName)
{
    install();
    alerts.answerWith = 1;

    // What the user types and picks, and what the file name must then hold. The index is the place
    // in the list: 0 is "Factory" and 1 is "Lead".
    struct Case
    {
        juce::String typed, index, expectedName;
        bool keepsSpaceAfterDash;
    };

    // A name left empty or blank falls back to the chosen configuration's name, with no space
    // after the dash. A typed name is trimmed, and loses its slash, brackets and colon: "../[x]:y"
    // becomes "..xy".
    for (const auto& c : { Case { "", "0", "[Factory] -", false }, Case { "  My Set ", "1", "[My Set] - ", true },
                           Case { "   ", "1", "[Lead] -", false }, Case { "../[x]:y", "0", "[..xy] - ", true } })
    {
        // One entry for each input of the alert: the text field's content, then the list's index.
        alerts.typedTexts = { c.typed, c.index };
        // Starts as "none" so that a callback that did not come cannot be mistaken for one that
        // passed an empty path.
        juce::String path = "none";
        AnalogLab::chooseAnalogLabMidiConfig (*engine, preferences, [&path] (juce::String written) { path = written; });

        const juce::File file (path);
        ASSERT_TRUE (file.existsAsFile()) << path;
        EXPECT_EQ (file.getParentDirectory(), UserFolders::getTemporaryFilesFolder());
        EXPECT_TRUE (file.getFileName().startsWith ("Arturia Midi Config - " + c.expectedName)) << file.getFileName();
        EXPECT_EQ (file.getFileName().fromFirstOccurrenceOf ("] -", false, false).startsWithChar (' '),
                   c.keepsSpaceAfterDash);
        // Year, month, day, hour and minute, as in 2026-01-05-10-30. The question marks are
        // escaped because two of them followed by a dash form a trigraph, which some language
        // modes turn into another character.
        EXPECT_TRUE (file.getFileName().matchesWildcard ("*] -*\?\?\?\?-\?\?-\?\?-\?\?-\?\?.xml", false))
            << file.getFileName();

        // The configuration keeps its own name inside; the typed one lives in the file name only.
        const auto config = AnalogLab::loadXmlValueTree (file);
        EXPECT_TRUE (config.hasType (IDs::AnalogLab::midiconfig));
        EXPECT_EQ (config[IDs::AnalogLab::name].toString(), c.index == "0" ? "Factory" : "Lead");
    }

    // The last of the four alerts stands for the others, since the preferences offered are the
    // same in each round.
    const auto& spec = alerts.shown.back();
    EXPECT_EQ (spec.title, "Choose Analog Lab MIDI Config");
    EXPECT_EQ (spec.message, "Please choose the MIDI config file to use for this Analog Lab preset");
    ASSERT_EQ (spec.comboBoxes.size(), 1u);
    EXPECT_EQ (spec.comboBoxes[0].name, "MIDI Config");
    EXPECT_EQ (spec.comboBoxes[0].items, juce::StringArray ({ "Factory", "Lead" }));
    ASSERT_EQ (spec.textFields.size(), 1u);
    EXPECT_EQ (spec.textFields[0].name, "Rename");
    ASSERT_EQ (spec.buttons.size(), 1u);
    EXPECT_EQ (spec.buttons[0].text, "OK");
}

TEST_F (AnalogLabTest, ChoosingFromNothingUsableWritesNothing)
{
    alerts.answerWith = 1;
    // The index -1 selects no entry, as there is none to select in an empty list.
    alerts.typedTexts = { "", "-1" };

    const auto notPreferences = folder.getChildFile ("other.xml");
    notPreferences.replaceWithText ("<something/>");
    const auto empty = folder.getChildFile ("empty.xml");
    empty.replaceWithText ("<rootnode/>");

    // A file with another root element, one with a root but no configurations, one that is not
    // there, and a folder in place of a file.
    for (const auto& file : { notPreferences, empty, folder.getChildFile ("missing.xml"), folder.get() })
    {
        juce::String path = "none";
        AnalogLab::chooseAnalogLabMidiConfig (*engine, file, [&path] (juce::String written) { path = written; });
        // The callback still comes, with an empty path, so the caller learns that nothing was
        // written.
        EXPECT_EQ (path, "") << file.getFileName();
    }

    // Only the file with a rootnode asked the user, and showed an empty list.
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (alerts.shown[0].comboBoxes[0].items.isEmpty());
}

TEST_F (AnalogLabTest, TheFormerFileIsKeptAsItWasReadEvenWhenItChangesBeforeItIsKept)
{
    // The backup was a second open of the preferences by path, after they had been read: it could meet another file
    // there (a named pipe would have held the program for good).
    install();
    const auto original = preferences.loadFileAsString();
    const auto configuration = folder.getChildFile ("Arturia Midi Config - [Stage] - 2026-01-05-10-30.xml");
    ASSERT_TRUE (configuration.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<midiconfig "
                                                "name=\"Stage\"><control id=\"7\" cc=\"11\"/></midiconfig>\n"));

    // Another program writes the preferences once they were read: the configuration is looked at next.
    const testing_support::SwappedAfterTheLook rewritten (configuration.getFullPathName().toStdString(),
                                                          [this] (const std::string&)
                                                          { preferences.replaceWithText ("<rootnode/>\n"); });
    EXPECT_TRUE (AnalogLab::setAnalogLabDefaultMidiConfig (*engine, configuration, "Stage"));
    // A backup copied from the path at this point would hold just the empty rootnode that the
    // other program wrote.
    EXPECT_EQ (preferences.getSiblingFile ("plugin.prefmidi.xml.bak").loadFileAsString(), original);
}
