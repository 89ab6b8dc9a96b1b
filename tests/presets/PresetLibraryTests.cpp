/*
 * Checks the preset library against real files in temporary folders: scanning the core and user
 * libraries, telling the user of files that were not read whole or not at all, importing,
 * deleting, and a preset's tag and requirement lists. Scans and imports work on files away from
 * the message thread, so the fixture's helpers run the message loop until the answer is back.
 * Notices come later still: a test advances the clock after a scan before it looks at the alerts.
 * Alerts are scripted, so a question stays open until the test presses one of its buttons.
 */
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "model/ProjectFiles.h"
#include "platform/InstalledResources.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetTestHelpers.h"
#include "support/ArrangementManagerTest.h"
#include "support/FileWorkWaits.h"
#include "support/ImmutableFile.h"
#include "support/NestedXml.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/ScriptedAlerts.h"
#include "support/StallingFileSystem.h"
#include "support/TemporaryFolder.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Gives each test an empty library of its own. The core presets are found below share, the user's
// presets in the temporary user folders, and elsewhere holds files that lie outside both, such as
// those chosen for import.
class PresetLibraryTest : public ArrangementManagerTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override
    {
        ArrangementManagerTest::handToEngine (engineMade);
        // The engine shows its alerts through this object, so a test reads them from alerts.shown
        // and presses a button by its text with alerts.answer.
        engineMade.provide<Alerts> (&alerts);
    }

    void SetUp() override
    {
        ArrangementManagerTest::SetUp();
        // The redirection is made by a static call and belongs to no engine, so it would outlast
        // the test if TearDown did not undo it.
        InstalledResources::redirectBaseFolder (share.get());
    }

    void TearDown() override
    {
        InstalledResources::redirectBaseFolder ({});
        ArrangementManagerTest::TearDown();
    }

    static juce::ValueTree presetTree (const juce::String& name)
    {
        return { IDs::PRESET, { { IDs::Name, name }, { IDs::Creator, "Ana" } } };
    }

    static void writePreset (const juce::File& file, const juce::ValueTree& tree)
    {
        // A failed ASSERT in here leaves only this helper; the calling test goes on with the
        // failure recorded. Tests name files in folders that do not exist yet, such as
        // Deep/Nested, and rely on the write to create them.
        ASSERT_TRUE (writeValueTreeToXmlFile (tree, file)) << file.getFullPathName();
    }

    static juce::StringArray namesOf (const std::vector<std::shared_ptr<Preset>>& presets)
    {
        juce::StringArray names;

        for (const auto& preset : presets)
            names.add (preset->getName());

        return names;
    }

    /** Both libraries' presets, once read on their worker. */
    std::vector<std::shared_ptr<Preset>> scan()
    {
        // The optional tells "not answered yet" from "answered with no presets", which an empty
        // vector alone could not. The callback writes to this local, so the answer has to come
        // before scan returns.
        std::optional<std::vector<std::shared_ptr<Preset>>> found;
        PresetLibrary::scanLibraries (*engine, [&found] (auto presets) { found = std::move (presets); });
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&found] { return found.has_value(); }));
        return found.value_or (std::vector<std::shared_ptr<Preset>> {});
    }

    /** Runs the file work started until it and its answers are done. */
    void finishFiles() { ASSERT_TRUE (testing_support::finishFileWork (engine->getUnsavedWork().getFileWork())); }

    template <typename OnDone>
    void import (const juce::File& chosen, OnDone onDone)
    {
        // An import that stops to ask the user leaves onDone uncalled when finishFiles returns.
        // The test then answers the alert and, if that starts a copy, calls finishFiles again.
        PresetLibrary::importPresetFile (*engine, chosen, onDone);
        finishFiles();
    }

    TemporaryUserFolders userFolders;
    testing_support::TemporaryFolder share, elsewhere;
    ScriptedAlerts alerts;
};
} // namespace

TEST_F (PresetLibraryTest, ScanFindsCorePresetsThenUserPresetsAlsoInSubfoldersAndSkipsWhatIsNoPreset)
{
    EXPECT_TRUE (scan().empty()); // neither folder exists yet

    const auto core = Preset::getCorePresetsFolder();
    const auto user = Preset::getUserPresetsFolder();
    writePreset (core.getChildFile ("Deep/Nested/Core One.preset"), presetTree ("Core One"));
    writePreset (user.getChildFile ("Mine.preset"), presetTree ("Mine"));
    // The next four entries each fail for one reason: a project's root node in a .preset file, a
    // real preset under another extension, text that is not XML, and a folder with a preset's
    // name.
    writePreset (user.getChildFile ("Project.preset"), juce::ValueTree (IDs::KORVEL));
    writePreset (user.getChildFile ("Other.xml"), presetTree ("Other extension"));
    ASSERT_TRUE (user.getChildFile ("Broken.preset").replaceWithText ("not <xml"));
    ASSERT_TRUE (user.getChildFile ("Folder.preset").createDirectory().wasOk());

    const auto presets = scan();
    EXPECT_EQ (namesOf (presets), juce::StringArray ({ "Core One", "Mine" }));
    ASSERT_EQ (presets.size(), 2u);
    EXPECT_FALSE (presets[0]->isUserPreset());
    EXPECT_EQ (presets[0]->getPresetFile(), core.getChildFile ("Deep/Nested/Core One.preset"));
    EXPECT_TRUE (presets[1]->isUserPreset());
    EXPECT_EQ (presets[1]->getPresetFile(), user.getChildFile ("Mine.preset"));
}

TEST_F (PresetLibraryTest, APresetWithBytesThatAreNotUtf8IsReadWithThemReplacedAndTheUserIsToldNamingTheFile)
{
    // Presets from others, edited in an editor set to Latin-1: each kept whole but for its one byte.
    const auto write = [] (const juce::File& file, const std::string& name)
    {
        // The creator holds valid UTF-8 sequences of three and four bytes, which must come through
        // unharmed next to a bad byte in the name. In "Caf\xe9" the last byte opens a three-byte
        // sequence, but a quote follows it, so that one byte becomes U+FFFD, written EF BF BD in
        // the names expected below.
        const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PRESET Name=\"" + name +
                          "\" Creator=\"Ana \xe4\xb8\xad\xf0\x9f\x98\x80\"/>\n";
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
    };

    const auto user = Preset::getUserPresetsFolder();
    ASSERT_TRUE (user.getChildFile ("Deep").createDirectory().wasOk());
    write (user.getChildFile ("Cafe.preset"), "Caf\xe9");
    write (user.getChildFile ("Good.preset"), "R\xc3\xa9glage");
    write (user.getChildFile ("Deep/Sur.preset"), "S\xfbr");
    const auto creator = juce::String::fromUTF8 ("Ana \xe4\xb8\xad\xf0\x9f\x98\x80");

    // The library: every preset listed, told of in one alert that names each file with such bytes.
    const auto presets = scan();
    auto names = namesOf (presets);
    // The order of presets within one library is not part of this test, so the names are sorted
    // before they are compared.
    names.sort (false);
    const juce::String expectedNames[] = { juce::String::fromUTF8 ("Caf\xef\xbf\xbd"),
                                           juce::String::fromUTF8 ("R\xc3\xa9glage"),
                                           juce::String::fromUTF8 ("S\xef\xbf\xbdr") };
    EXPECT_EQ (names, juce::StringArray (expectedNames, 3));

    for (const auto& preset : presets)
        EXPECT_EQ (preset->getCreator(), creator);

    // Told once the window that asked has opened: a moment later.
    EXPECT_TRUE (alerts.shown.empty());
    advance (1);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "File Not Read Whole");
    EXPECT_TRUE (alerts.shown[0].message.contains (user.getChildFile ("Cafe.preset").getFullPathName()));
    EXPECT_TRUE (alerts.shown[0].message.contains (user.getChildFile ("Deep/Sur.preset").getFullPathName()));
    EXPECT_FALSE (alerts.shown[0].message.contains ("Good.preset"));

    // The same files read again (the browser opened again): told of no more, unless one has changed since.
    for (int opening = 2; opening <= 3; ++opening)
    {
        alerts.shown.clear();
        EXPECT_EQ (scan().size(), 3u) << opening;
        advance (1);
        EXPECT_TRUE (alerts.shown.empty()) << opening;
    }

    // The name grows by one letter, so the file's size changes too; the next test covers a change
    // that keeps the size.
    write (user.getChildFile ("Deep/Sur.preset"), "S\xfbre");
    scan();
    advance (1);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_TRUE (alerts.shown[0].message.contains (user.getChildFile ("Deep/Sur.preset").getFullPathName()));
    EXPECT_FALSE (alerts.shown[0].message.contains ("Cafe.preset"));

    // One preset read from its file: told of alone, by its load (after its glove question), not by the reading.
    alerts.shown.clear();
    const auto preset = Preset::readPresetFile (*engine, user.getChildFile ("Cafe.preset"));
    ASSERT_NE (preset, nullptr);
    EXPECT_EQ (preset->getName(), juce::String::fromUTF8 ("Caf\xef\xbf\xbd"));
    EXPECT_EQ (preset->getCreator(), creator);
    advance (1);
    EXPECT_TRUE (alerts.shown.empty());
}

TEST_F (PresetLibraryTest, AFileToldOfIsToldAgainOnceItChangesOnDiskThoughItKeepsItsSize)
{
    // A preset edited again in the same editor: another byte that is not text, in the same number of bytes.
    const auto file = Preset::getUserPresetsFolder().getChildFile ("Cafe.preset");
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const auto write = [&file] (const std::string& name, juce::Time changed)
    {
        const auto text = "<PRESET Name=\"" + name + "\"/>";
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        // The time is set by hand because two writes in quick succession could carry the same one.
        // Both names used here are four bytes long, so the size stays equal and the time is what
        // sets the two files apart without reading them.
        ASSERT_TRUE (file.setLastModificationTime (changed));
    };
    const auto told = [this]
    {
        scan();
        advance (1);
        // Taking the list out and leaving it empty makes each call count only the alerts of its
        // own scan.
        return std::exchange (alerts.shown, {}).size();
    };

    const auto firstChange = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    write ("Caf\xe9", firstChange);
    EXPECT_EQ (told(), 1u);
    EXPECT_EQ (told(), 0u) << "the same file, unchanged, is told of once";

    write ("Caf\xeb", firstChange + juce::RelativeTime::seconds (10));
    EXPECT_EQ (told(), 1u) << "the file changed on disk since it was told of";
    EXPECT_EQ (told(), 0u);
}

TEST_F (PresetLibraryTest, TheNoticeNamesTheReplacementCharacterInWordsTheWindowFontDraws)
{
    const auto file = Preset::getUserPresetsFolder().getChildFile ("Odd.preset");
    // Three bytes here cannot be UTF-8: E9 opens a sequence that the space breaks off, and FF and
    // FE occur nowhere in the encoding. This is the count of 3 the notice must give.
    const std::string text = "<PRESET Name=\"Caf\xe9 \xff\xfe\"/>";
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    scan();
    advance (1);
    ASSERT_EQ (alerts.shown.size(), 1u);
    const auto& message = alerts.shown[0].message;
    EXPECT_TRUE (message.startsWith ("Some of the bytes in " + file.getFullPathName() + " are not UTF-8 text (3 bytes"))
        << message;
    EXPECT_TRUE (message.contains ("the replacement character (U+FFFD")) << message;

    // Inter, the windows' font, has no glyph for U+FFFD: a path of plain letters leaves a message of plain ASCII.
    for (auto c : message)
        EXPECT_TRUE (c == '\n' || (c >= 0x20 && c < 0x7f)) << "U+" << juce::String::toHexString ((int) c);
}

TEST_F (PresetLibraryTest, APresetFileTheReaderRefusesIsLeftOutAndTheUserIsToldWhyNamingTheFile)
{
    // One byte above the most a preset is read of (sparse: nothing is written), and a named pipe given a preset's
    // name, beside a preset that is read.
    const auto user = Preset::getUserPresetsFolder();
    writePreset (user.getChildFile ("Mine.preset"), presetTree ("Mine"));
    const auto huge = user.getChildFile ("Deep/Huge.preset");
    // create makes the missing Deep folder as well as an empty file, and truncate then stretches
    // that file to the length wanted.
    ASSERT_TRUE (huge.create().wasOk());
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) Preset::maxFileBytes + 1), 0);
    const auto pipe = user.getChildFile ("Pipe.preset");
    // Opening a pipe to read normally blocks until a writer comes, and none does here, so that the
    // scan below returns at all is part of the check.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (namesOf (scan()), juce::StringArray ({ "Mine" }));

    // Told on screen once the window that asked has opened, each file with why.
    EXPECT_TRUE (alerts.shown.empty());
    advance (1);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Presets Not Read");
    const auto& message = alerts.shown[0].message;
    EXPECT_TRUE (message.contains ("Korvel could not open \"" + huge.getFullPathName() +
                                   "\": it is larger than 384 MB, the most Korvel reads of a file."))
        << message;
    EXPECT_TRUE (message.contains ("Korvel could not open \"" + pipe.getFullPathName() +
                                   "\": it is not a regular file (a named pipe)."))
        << message;
    EXPECT_FALSE (message.contains ("Mine.preset"));

    // Looked at again (the browser opened again): not told again until a file changes.
    alerts.shown.clear();
    EXPECT_EQ (scan().size(), 1u);
    advance (1);
    EXPECT_TRUE (alerts.shown.empty());

    // One more byte changes the file while it stays above the limit, so it is told of again. The
    // pipe has not changed and is left out, which also turns the title from plural to singular.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) Preset::maxFileBytes + 2), 0);
    scan();
    advance (1);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Preset Not Read");
    EXPECT_TRUE (alerts.shown[0].message.contains (huge.getFullPathName()));
    EXPECT_FALSE (alerts.shown[0].message.contains (pipe.getFullPathName()));
}

TEST_F (PresetLibraryTest, OnlyAnAttachmentStoredAsResourceTypeTwoHidesAPreset)
{
    // storedType is the attribute's text and hidden is whether the scan must leave the preset out.
    // Spaces and a leading zero still make the number 2, so " 2 " and "02" hide it. "2x" must not,
    // though juce's getIntValue would read 2 from it, so a lenient conversion would fail that
    // case.
    struct Case
    {
        const char* storedType;
        bool hidden;
    };

    // Files store the number as text; only the number 2 is the kind that cannot be installed here.
    const Case cases[] = { { "2", true },   { " 2 ", true }, { "02", true },  { "0", false }, { "1", false },
                           { "12", false }, { "2x", false }, { "-2", false }, { "", false } };

    for (const auto& c : cases)
    {
        auto tree = presetTree ("Typed");
        juce::ValueTree list (IDs::ASSOCIATEDPROJECTLIST);
        list.appendChild (juce::ValueTree (IDs::ASSOCIATEDPROJECT, { { IDs::ResourceType, c.storedType } }), nullptr);
        tree.appendChild (list, nullptr);

        const auto file = Preset::getUserPresetsFolder().getChildFile ("Typed.preset");
        writePreset (file, tree);
        // Shows that the exact text, spaces included, survived being written and read, so the scan
        // below is judged on the case meant.
        ASSERT_EQ (PresetLibrary::readPresetTree (file)
                       .getChildWithName (IDs::ASSOCIATEDPROJECTLIST)
                       .getChild (0)[IDs::ResourceType]
                       .toString(),
                   c.storedType);

        // Each case overwrites the same file, the only one in either library, so an empty scan
        // means that this preset was hidden.
        EXPECT_EQ (scan().empty(), c.hidden) << "ResourceType \"" << c.storedType << "\"";
    }
}

TEST_F (PresetLibraryTest, ImportCopiesIntoTheUserLibraryAndAFileAlreadyThereCopiesNothing)
{
    const auto chosen = elsewhere.getChildFile ("Brought.preset");
    writePreset (chosen, presetTree ("Brought"));

    std::vector<PresetLibrary::ImportOutcome> outcomes;
    const auto record = [&outcomes] (PresetLibrary::ImportOutcome o, const juce::String&) { outcomes.push_back (o); };

    import (chosen, record);
    const auto installed = Preset::getUserPresetsFolder().getChildFile ("Brought.preset");
    EXPECT_EQ (installed.loadFileAsString(), chosen.loadFileAsString());

    // The library's own file: nothing is copied and nothing asked.
    const auto modified = installed.getLastModificationTime();
    import (installed, record);
    // An equal time shows the file was not rewritten, which comparing the contents could not, as a
    // file copied onto itself reads the same.
    EXPECT_EQ (installed.getLastModificationTime(), modified);

    import (elsewhere.getChildFile ("Missing.preset"), record);

    using O = PresetLibrary::ImportOutcome;
    EXPECT_EQ (outcomes, (std::vector<O> { O::installed, O::alreadyThere, O::failed }));
    EXPECT_TRUE (alerts.shown.empty());
    // Listing the whole folder also catches a partial or temporary file left behind by an import.
    EXPECT_EQ (preset_testing::listBelow (Preset::getUserPresetsFolder()), juce::StringArray ({ "Brought.preset" }));
}

TEST_F (PresetLibraryTest, ImportingAPresetThatNeverEndsFailsAtOnceNamingTheFileAndWhy)
{
    // A named pipe's open waited for a writer for good; a link to /dev/zero was read until memory ran out.
    const auto pipe = elsewhere.getChildFile ("Pipe.preset");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = elsewhere.getChildFile ("Endless.preset");
    // The call is made on the target, and the link is created at endless. The reason expected for
    // it, "a device", describes what the link points to and not the link.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));

    for (const auto& [chosen, why] : { std::pair { pipe, "it is not a regular file (a named pipe)" },
                                       std::pair { endless, "it is not a regular file (a device)" } })
    {
        std::vector<std::pair<PresetLibrary::ImportOutcome, juce::String>> outcomes;
        import (chosen,
                                         [&outcomes] (PresetLibrary::ImportOutcome o, const juce::String& w)
                                         { outcomes.emplace_back (o, w);
    });

    ASSERT_EQ (outcomes.size(), 1u);
    EXPECT_EQ (outcomes[0].first, PresetLibrary::ImportOutcome::failed);
    EXPECT_EQ (outcomes[0].second, "Korvel could not open \"" + chosen.getFullPathName() + "\": " + why + ".");
    EXPECT_TRUE (preset_testing::listBelow (Preset::getUserPresetsFolder()).isEmpty());
}
}

TEST_F (PresetLibraryTest, ImportingAFileThatIsNoPresetFailsAndKeepsTheLibraryAsItWas)
{
    const auto mine = Preset::getUserPresetsFolder().getChildFile ("Mine.preset");
    writePreset (mine, presetTree ("Mine"));
    const auto before = mine.loadFileAsString();

    // It has the name of the preset already installed, so an import that looked at the name before
    // the content would ask whether to replace it. The empty alert list below shows that the
    // content is judged first.
    const auto project = elsewhere.getChildFile ("Mine.preset");
    writePreset (project, juce::ValueTree (IDs::KORVEL));
    const auto text = elsewhere.getChildFile ("Notes.preset");
    ASSERT_TRUE (text.replaceWithText ("not a preset at all"));

    std::vector<PresetLibrary::ImportOutcome> outcomes;
    const auto record = [&outcomes] (PresetLibrary::ImportOutcome o, const juce::String&) { outcomes.push_back (o); };

    for (const auto& chosen : { project, text })
        import (chosen, record);

    using O = PresetLibrary::ImportOutcome;
    EXPECT_EQ (outcomes, (std::vector<O> { O::failed, O::failed }));
    EXPECT_TRUE (alerts.shown.empty()) << "nothing to replace a preset with";
    EXPECT_EQ (mine.loadFileAsString(), before);
    EXPECT_EQ (preset_testing::listBelow (Preset::getUserPresetsFolder()), juce::StringArray ({ "Mine.preset" }));
}

TEST_F (PresetLibraryTest, APresetNestedAHundredThousandLevelsDeepIsSkippedByTheScanAndRefusedByImport)
{
    // At this depth, code that calls itself once per level could run out of stack and take the
    // whole process down.
    const auto deep = testing_support::nestedXml ("PRESET", "Name=\"Deep\"", 100000);
    const auto user = Preset::getUserPresetsFolder();
    writePreset (user.getChildFile ("Mine.preset"), presetTree ("Mine"));
    ASSERT_TRUE (user.getChildFile ("Deep.preset").replaceWithData (deep.data(), deep.size()));

    // Left in the library, it is passed over each time the browser looks.
    EXPECT_EQ (namesOf (scan()), juce::StringArray ({ "Mine" }));
    EXPECT_EQ (Preset::readPresetFile (*engine, user.getChildFile ("Deep.preset")), nullptr);

    const auto chosen = elsewhere.getChildFile ("Other Deep.preset");
    ASSERT_TRUE (chosen.replaceWithData (deep.data(), deep.size()));
    std::vector<PresetLibrary::ImportOutcome> outcomes;
    import (chosen, [&outcomes] (PresetLibrary::ImportOutcome o, const juce::String&) { outcomes.push_back (o);
});

EXPECT_EQ (outcomes, std::vector<PresetLibrary::ImportOutcome> { PresetLibrary::ImportOutcome::failed });
// Deep.preset is there because the test put it there; the refused import added nothing.
EXPECT_EQ (preset_testing::listBelow (user), juce::StringArray ({ "Deep.preset", "Mine.preset" }));
}

TEST_F (PresetLibraryTest, ImportAsksBeforeReplacingAUserPresetAndAFailedCopyKeepsIt)
{
    const auto chosen = elsewhere.getChildFile ("Same Name.preset");
    writePreset (chosen, presetTree ("New one with a longer text than the old"));
    const auto mine = Preset::getUserPresetsFolder().getChildFile ("Same Name.preset");
    writePreset (mine, presetTree ("Mine"));
    const auto original = mine.loadFileAsString();

    std::vector<PresetLibrary::ImportOutcome> outcomes;
    const auto record = [&outcomes] (PresetLibrary::ImportOutcome o, const juce::String&) { outcomes.push_back (o); };
    using O = PresetLibrary::ImportOutcome;

    import (chosen, record);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Replace Preset?");
    EXPECT_TRUE (alerts.shown[0].message.contains ("\"Same Name.preset\""));
    // No outcome is reported while the question is open. Cancel then reports declined at once,
    // without any file work to wait for.
    EXPECT_TRUE (outcomes.empty());
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (outcomes, std::vector<O> { O::declined });
    EXPECT_EQ (mine.loadFileAsString(), original);

    // A copy that cannot be written whole (a full disk) leaves the preset it was to replace.
    {
        import (chosen, record);
        // Set after the question is shown and before it is answered, as Replace is what starts the
        // copy. Half the old file's length is too little for the new one, which is longer, so the
        // write must fail partway. The limit ends with this block, before the import that has to
        // succeed.
        ScopedFileSizeLimit limit ((rlim_t) original.length() / 2);
        ASSERT_TRUE (limit.isActive());
        ASSERT_TRUE (alerts.answer ("Replace"));
        finishFiles();
    }

    EXPECT_EQ (outcomes.back(), O::failed);
    EXPECT_EQ (mine.loadFileAsString(), original);
    // The failed copy must leave no partly written file beside the preset it was to replace.
    EXPECT_EQ (preset_testing::listBelow (Preset::getUserPresetsFolder()), juce::StringArray ({ "Same Name.preset" }));

    import (chosen, record);
    ASSERT_TRUE (alerts.answer ("Replace"));
    finishFiles();
    EXPECT_EQ (outcomes.back(), O::installed);
    EXPECT_EQ (mine.loadFileAsString(), chosen.loadFileAsString());
}

// A library, or a chosen file, on a share whose server had gone held the window for as long as it was away.
TEST_F (PresetLibraryTest, ALibraryOrAChosenFileOnADiskThatDoesNotAnswerHoldsNoWindowAndComesOnceItAnswers)
{
    testing_support::StallingFileSystem disk (elsewhere.getChildFile ("Backing"), elsewhere.getChildFile ("Share"));

    if (! disk.whyNotActive().empty())
        GTEST_SKIP() << disk.whyNotActive();

    // Takes the place of the fixture's redirection, so the core library is on the disk that can be
    // held; TearDown undoes this one as well. All the files are written while the disk still
    // answers.
    InstalledResources::redirectBaseFolder (disk.getFolder());
    writePreset (Preset::getCorePresetsFolder().getChildFile ("Core.preset"), presetTree ("Core"));
    writePreset (Preset::getUserPresetsFolder().getChildFile ("Mine.preset"), presetTree ("Mine"));
    const auto chosen = disk.getFolder().getChildFile ("Brought.preset");
    writePreset (chosen, presetTree ("Brought"));

    std::optional<std::vector<std::shared_ptr<Preset>>> found;
    ASSERT_TRUE (disk.hold());
    // Called directly because the fixture's scan would wait for an answer that cannot come while
    // the disk is held. The import below is started directly for the same reason.
    PresetLibrary::scanLibraries (*engine, [&found] (auto presets) { found = std::move (presets); });
    // The file work is stuck at this point, so an answer from the message thread shows that it is
    // not the one waiting for the disk.
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_FALSE (found.has_value());

    ASSERT_TRUE (disk.answer());
    finishFiles();
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (namesOf (*found), juce::StringArray ({ "Core", "Mine" }));

    std::vector<PresetLibrary::ImportOutcome> outcomes;
    ASSERT_TRUE (disk.hold());
    PresetLibrary::importPresetFile (
        *engine, chosen, [&outcomes] (PresetLibrary::ImportOutcome o, const juce::String&) { outcomes.push_back (o); });
    EXPECT_TRUE (testing_support::messageThreadAnswers());
    EXPECT_TRUE (outcomes.empty());

    ASSERT_TRUE (disk.answer());
    finishFiles();
    EXPECT_EQ (outcomes, std::vector<PresetLibrary::ImportOutcome> { PresetLibrary::ImportOutcome::installed });
    EXPECT_EQ (Preset::getUserPresetsFolder().getChildFile ("Brought.preset").loadFileAsString(),
               chosen.loadFileAsString());
}

TEST_F (PresetLibraryTest, DeletingAUserPresetsFileSaysWhetherItWentAndLeavesCorePresetsAlone)
{
    const auto file = Preset::getUserPresetsFolder().getChildFile ("Gone.preset");
    writePreset (file, presetTree ("Gone"));
    Preset preset { *engine, presetTree ("Gone") };
    preset.setPresetFile (file);

    // True does not mean that the file was removed: here the preset has a file but is not marked
    // as the user's, so the file is left in place and the call still succeeds.
    EXPECT_TRUE (preset.deletePresetFile()); // not a user preset: nothing to do
    EXPECT_TRUE (file.existsAsFile());

    preset.setUserPreset();
    {
        // The file can be deleted again once this goes out of scope, which the successful deletion
        // after the block depends on.
        testing_support::ImmutableFile stuck (file);

        if (! stuck.isActive())
            GTEST_SKIP() << "this file system cannot make a file undeletable";

        EXPECT_FALSE (preset.deletePresetFile());
        EXPECT_TRUE (file.existsAsFile());
    }

    EXPECT_TRUE (preset.deletePresetFile());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (preset.deletePresetFile()); // already gone
}

TEST_F (PresetLibraryTest, ClearingTagsAndRequirementsLetsAFormStoreItsListsOnce)
{
    Preset preset { *engine, presetTree ("Lists") };

    // Two rounds act as a form saved twice. Each clears the lists before it fills them, and the
    // lists checked below must hold every entry once.
    for (int save = 0; save < 2; ++save)
    {
        preset.clearTagsAndRequirements();
        preset.setRequirements ("Synth, Pedal");
        preset.setTags ("Bass");
    }

    // The requirements come back sorted with their case kept, so "Synth, Pedal" gives Pedal and
    // then Synth, while the tag "Bass" comes back in lower case.
    EXPECT_EQ (preset.getRequirements(), juce::StringArray ({ "Pedal", "Synth" }));
    EXPECT_EQ (preset.getTags(), juce::StringArray ({ "bass" }));
}
