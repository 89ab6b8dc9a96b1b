#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "model/AutoSaver.h"
#include "model/ProjectFiles.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/MessageLoop.h"
#include "support/ScopedSmallDisk.h"
#include "support/ScriptedAlerts.h"
#include "support/TemporaryUserFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
constexpr int secondsBetweenAttempts = 301;
constexpr juce::int64 dayMs = 86400 * 1000;

class AutoSaverTest : public EngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override { engineMade.provide<Alerts> (&alerts); }

    void SetUp() override
    {
        // File names carry the local time; pin the zone so that they can be spelled out.
        setenv ("TZ", "UTC", 1);
        tzset();
        EngineTest::SetUp();
        project = std::make_unique<Project> (*engine);
    }

    void TearDown() override
    {
        project = nullptr;
        EngineTest::TearDown();
    }

    /** Any edit leaves the project with unsaved changes. */
    void edit()
    {
        auto arrangements = project->getTree().getChildWithName (IDs::ARRANGEMENTMANAGER);
        arrangements.setProperty ("Edits", (int) arrangements.getProperty ("Edits", 0) + 1, nullptr);
        ASSERT_FALSE (project->isSaved());
    }

    /** Advances the clock, then waits for the auto-saves it started to be written and answered. */
    void advanceSeconds (int seconds)
    {
        advance (seconds * 1000);
        settle();
    }

    /** Waits for the writes underway to end, and their answers to come. */
    void settle()
    {
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [this] { return ! engine->getUnsavedWork().isAnyWriteUnderway(); }, 30000));
        testing_support::pumpMessages();
    }

    juce::StringArray autoSaveNames() const
    {
        juce::StringArray names;
        for (auto& file : AutoSaver::getAutoSaveFolder().findChildFiles (juce::File::findFiles, false))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    TemporaryUserFolders folders;
    ScriptedAlerts alerts;
    std::unique_ptr<Project> project;
};
} // namespace

TEST_F (AutoSaverTest, UnchangedProjectIsNeverAutoSaved)
{
    AutoSaver saver (*project);
    advanceSeconds (secondsBetweenAttempts * 3);
    EXPECT_TRUE (autoSaveNames().isEmpty());

    edit();
    project->setSaved (true); // saved by hand before the attempt
    advanceSeconds (secondsBetweenAttempts);
    EXPECT_TRUE (autoSaveNames().isEmpty());
}

TEST_F (AutoSaverTest, ChangedProjectIsWrittenEvery301SecondsUnderItsNameAndTheTime)
{
    project->setFile (folders.getRoot().getChildFile ("Live Set.korvel"));
    AutoSaver saver (*project);
    edit();

    advanceSeconds (secondsBetweenAttempts - 1);
    EXPECT_TRUE (autoSaveNames().isEmpty());

    advanceSeconds (1); // 1700000301000 ms: 2023-11-14 22:18:21 UTC
    ASSERT_EQ (autoSaveNames(), juce::StringArray ("Live Set [Auto-saved on 2023-11-14 at 22.18].korvel"));

    const auto written = AutoSaver::getAutoSaveFolder().getChildFile (autoSaveNames()[0]);
    const auto xml = juce::XmlDocument::parse (written);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (project->getTree()));
    EXPECT_FALSE (project->isSaved()) << "an auto-save is not a save";
    EXPECT_TRUE (written.loadFileAsString().contains ("\r\n"));

    advanceSeconds (secondsBetweenAttempts); // still unsaved: written again
    EXPECT_EQ (autoSaveNames(), juce::StringArray ("Live Set [Auto-saved on 2023-11-14 at 22.18].korvel",
                                                   "Live Set [Auto-saved on 2023-11-14 at 22.23].korvel"));
}

TEST_F (AutoSaverTest, OnlyAKorvelExtensionIsLeftOutOfTheName)
{
    const struct
    {
        juce::String projectFile;
        juce::String savedAs;
    } cases[] = {
        { {}, "Untitled Project" },
        { "Show.krv", "Show.krv" },
        { "Show.KORVEL", "Show.KORVEL" },
        { "a.korvel.korvel", "a.korvel" },
    };

    for (const auto& c : cases)
    {
        AutoSaver::getAutoSaveFolder().deleteRecursively();
        project = std::make_unique<Project> (*engine);
        if (c.projectFile.isNotEmpty())
            project->setFile (folders.getRoot().getChildFile (c.projectFile));
        edit();

        AutoSaver saver (*project);
        advanceSeconds (secondsBetweenAttempts);

        const auto names = autoSaveNames();
        ASSERT_EQ (names.size(), 1) << c.projectFile;
        EXPECT_TRUE (names[0].startsWith (c.savedAs + " [Auto-saved on 2023-11-14 at ")) << names[0];
        EXPECT_TRUE (names[0].endsWith ("].korvel")) << names[0];
    }
}

TEST_F (AutoSaverTest, PerformModeSuppressesAutoSavesUntilTheNextAttemptAfterIt)
{
    AutoSaver saver (*project);
    edit();
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);

    advanceSeconds (secondsBetweenAttempts * 2);
    EXPECT_TRUE (autoSaveNames().isEmpty());

    // Leaving perform mode does not hurry the next attempt.
    advanceSeconds (100);
    project->getTree().setProperty (IDs::PerformMode, false, nullptr);
    advanceSeconds (secondsBetweenAttempts - 100 - 1);
    EXPECT_TRUE (autoSaveNames().isEmpty());
    advanceSeconds (1);
    EXPECT_EQ (autoSaveNames().size(), 1);
}

/** One way of refusing the auto-save folder per run: each makes its auto-save folder's worker afresh, in the mount
    namespace the refusal made, where it sees the test's disk. */
class AutoSaverFailure : public AutoSaverTest,
                         public ::testing::WithParamInterface<int>
{
};

INSTANTIATE_TEST_SUITE_P (Refusals, AutoSaverFailure, ::testing::Values (0, 1));

TEST_P (AutoSaverFailure, FailedWriteIsReportedOnceWithWhyAndTriedAgainAtEveryTick)
{
    const auto folder = AutoSaver::getAutoSaveFolder();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());

    struct Case
    {
        const char* refusal;
        std::function<bool()> refuse, allow;
        const char* reason;
    };

    std::optional<testing_support::ScopedSmallDisk> disk;

    const Case cases[] = {
        { "a plain file where the folder belongs", [&] { return folder.replaceWithText ("in the way"); },
          [&] { return folder.deleteFile(); }, "a file stands where its folder should be" },
        { "a full disk",
          [&]
          {
              disk.emplace (folder);
              return disk->isActive() && disk->fill();
          },
          [&] { return folder.getChildFile ("filler").deleteFile(); }, "no space left on the disk" },
    };

    {
        const auto& c = cases[GetParam()];
        SCOPED_TRACE (c.refusal);

        if (! c.refuse())
            GTEST_SKIP() << "this test run may not mount a disk of its own";

        alerts.shown.clear();
        AutoSaver saver (*project);
        edit();

        // A second at a time, as the clock goes: each attempt is written and answered before the next.
        testing::internal::CaptureStderr();
        advanceSeconds (secondsBetweenAttempts);

        for (int second = 0; second < 10; ++second)
            advanceSeconds (1);

        const juce::String report (testing::internal::GetCapturedStderr());

        // Eleven attempts, said once: on screen and on standard error, each with why.
        ASSERT_EQ (alerts.shown.size(), 1u);
        EXPECT_EQ (alerts.shown[0].title, "Auto-Save Failed");
        EXPECT_TRUE (alerts.shown[0].message.contains (folder.getFullPathName() + ": " + c.reason))
            << alerts.shown[0].message;
        alerts.answer (0);
        EXPECT_EQ (juce::StringArray::fromLines (report.trimEnd()).size(), 1) << report;
        EXPECT_TRUE (report.contains (c.reason)) << report;

        ASSERT_TRUE (c.allow());
        advanceSeconds (1);
        EXPECT_EQ (autoSaveNames().size(), 1);
        EXPECT_EQ (alerts.shown.size(), 1u);

        // Once written, the ordinary period applies again.
        advanceSeconds (secondsBetweenAttempts - 1);
        EXPECT_EQ (autoSaveNames().size(), 1);
    }
}

TEST_F (AutoSaverTest, AutoSavesOlderThan30DaysAreDeletedAndThoseOfUnknownAgeKept)
{
    const auto folder = AutoSaver::getAutoSaveFolder();
    ASSERT_TRUE (folder.getChildFile ("nested").createDirectory());
    const auto now = clock.currentTimeMillis();

    const struct
    {
        const char* name;
        juce::int64 ageMs;
        bool kept;
    } files[] = {
        { "Show [Auto-saved on a].korvel", 30 * dayMs, true },
        { "Show [Auto-saved on b].korvel", 30 * dayMs + 1000, false },
        { "Show [Auto-saved on c].korvel", 400 * dayMs, false },
        { "Show [Auto-saved on d].korvel", dayMs, true },
        { "Show [Auto-saved on e].korvel", 0, true }, // the newest: the run before this start was a moment ago
        { "notes.txt", 400 * dayMs, true },
        { "nested/Show [Auto-saved on f].korvel", 400 * dayMs, true },
    };

    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.name);
        ASSERT_TRUE (file.replaceWithText ("<KORVEL/>"));
        ASSERT_TRUE (file.setLastModificationTime (juce::Time (now - f.ageMs)));
    }

    // A link to a file that is gone: its age cannot be read.
    const auto dangling = folder.getChildFile ("Lost [Auto-saved on g].korvel");
    ASSERT_EQ (symlink (folders.getRoot().getChildFile ("gone.korvel").getFullPathName().toRawUTF8(),
                        dangling.getFullPathName().toRawUTF8()),
               0);

    AutoSaver::deleteOldAutoSaves (juce::Time (clock.currentTimeMillis()));

    for (const auto& f : files)
        EXPECT_EQ (folder.getChildFile (f.name).existsAsFile(), f.kept) << f.name;
    EXPECT_TRUE (dangling.isSymbolicLink());
}

TEST_F (AutoSaverTest, AClockFarAheadOrFarBehindAtStartDeletesOnlyWhatIsAlsoOldBesideTheNewestAutoSave)
{
    // The auto-saves as the runs before this start left them, dated by a right clock, or by one 40 days ahead.
    const auto folder = AutoSaver::getAutoSaveFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto rightNow = clock.currentTimeMillis();
    constexpr juce::int64 yearMs = 365 * dayMs, hourMs = 3600 * 1000;

    struct Saved
    {
        juce::int64 ageMs; // by the right clock
        bool kept;
    };

    const struct
    {
        const char* clockAtStart;
        juce::int64 clockAheadMs;
        std::vector<Saved> saved;
    } cases[] = {
        { "right",
          0,
          { { hourMs, true },
            { 2 * hourMs, true },
            { 10 * dayMs, true },
            { 31 * dayMs, false },
            { 400 * dayMs, false } } },
        { "far ahead",
          10 * yearMs,
          { { hourMs, true }, { 2 * hourMs, true }, { 10 * dayMs, true }, { 31 * dayMs, false } } },
        { "far ahead, nothing saved for a year", 10 * yearMs, { { yearMs, true }, { yearMs + 20 * dayMs, true } } },
        { "far behind", -10 * yearMs, { { hourMs, true }, { 31 * dayMs, true }, { 400 * dayMs, true } } },
        { "right after a run 40 days ahead",
          0,
          { { -40 * dayMs, true }, { 2 * hourMs, true }, { 10 * dayMs, true }, { 31 * dayMs, false } } },
        // One dated ten years ahead made every other look old to both: the newest few stay whatever the clocks say.
        { "40 days ahead after one auto-save dated ten years ahead",
          40 * dayMs,
          { { -10 * yearMs, true }, { hourMs, true }, { 2 * dayMs, true }, { 31 * dayMs, false } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.clockAtStart);
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());

        for (size_t i = 0; i < c.saved.size(); ++i)
        {
            const auto file = folder.getChildFile ("Show [Auto-saved " + juce::String ((int) i) + "].korvel");
            ASSERT_TRUE (file.replaceWithText ("<KORVEL/>"));
            ASSERT_TRUE (file.setLastModificationTime (juce::Time (rightNow - c.saved[i].ageMs)));
        }

        AutoSaver::deleteOldAutoSaves (juce::Time (rightNow + c.clockAheadMs));

        for (size_t i = 0; i < c.saved.size(); ++i)
            EXPECT_EQ (folder.getChildFile ("Show [Auto-saved " + juce::String ((int) i) + "].korvel").existsAsFile(),
                       c.saved[i].kept)
                << "saved " << c.saved[i].ageMs / hourMs << " hours before";
    }
}

TEST_F (AutoSaverTest, AProjectWhoseNameTakesAllTheFileSystemAllowsIsAutoSavedUnderANameThatFitsWithItsTemporaryFile)
{
    constexpr size_t longestName = 255;
    const auto projects = folders.getRoot().getChildFile ("Shows");
    ASSERT_TRUE (projects.createDirectory());
    ASSERT_TRUE (AutoSaver::getAutoSaveFolder().createDirectory());

    for (const auto& folder : { projects, AutoSaver::getAutoSaveFolder() })
        if (::pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX) != (long) longestName)
            GTEST_SKIP() << "the test's folders take names of another length";

    // One byte, and three bytes, a character: "Live Set" in Latin and Chinese letters, repeated to 255 bytes.
    for (const auto* piece : { "Live Set ", "\xe7\x8e\xb0\xe5\x9c\xba" })
    {
        const juce::String character { juce::CharPointer_UTF8 (piece) }, extension { ".korvel" };
        juce::String name;

        while (name.getNumBytesAsUTF8() + character.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() <= longestName)
            name += character;

        while (name.getNumBytesAsUTF8() + extension.getNumBytesAsUTF8() < longestName)
            name += "x";

        const auto projectFile = projects.getChildFile (name + extension);
        ASSERT_EQ (projectFile.getFileName().getNumBytesAsUTF8(), longestName);

        AutoSaver::getAutoSaveFolder().deleteRecursively();
        project = std::make_unique<Project> (*engine);
        project->setFile (projectFile);
        edit();

        // As when the program is asked to end with the edit unsaved.
        AutoSaver saver (*project);
        saver.keepUnsavedWork();
        settle();
        ASSERT_EQ (engine->getUnsavedWork().getEditsKept(), project->getEditCount());

        const auto names = autoSaveNames();
        ASSERT_EQ (names.size(), 1);
        const auto& autoSave = names[0];
        const juce::String dated (" [Auto-saved on 2023-11-14 at 22.13].korvel");
        EXPECT_TRUE (autoSave.endsWith (dated)) << autoSave;
        EXPECT_TRUE (name.startsWith (autoSave.dropLastCharacters (dated.length()))) << autoSave;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (autoSave.toRawUTF8(), (int) autoSave.getNumBytesAsUTF8()));

        juce::ValueTree read;
        ASSERT_TRUE (loadValueTreeFromXmlFile (AutoSaver::getAutoSaveFolder().getChildFile (autoSave), read));
        EXPECT_TRUE (read.isEquivalentTo (project->getTree()));

        // The write's temporary file, as it is left when the program is made to end at once while it writes: its
        // name fits too, and names the auto-save at the next start.
        const auto unfinished = AutoSaver::getAutoSaveFolder().getChildFile (
            autoSave.dropLastCharacters (extension.length()) + "_temp0a1b2c3d" + extension);
        ASSERT_TRUE (AutoSaver::getAutoSaveFolder().getChildFile (autoSave).moveFileTo (unfinished))
            << unfinished.getFileName().getNumBytesAsUTF8() << " bytes";
        ASSERT_TRUE (unfinished.setLastModificationTime (juce::Time (clock.currentTimeMillis() - dayMs)));
        EXPECT_EQ (AutoSaver::recoverUnfinishedAutoSaves (juce::Time (clock.currentTimeMillis())),
                   juce::Array<juce::File> (AutoSaver::getAutoSaveFolder().getChildFile (autoSave)));
    }
}

TEST_F (AutoSaverTest, MissingFolderHasNothingToDeleteAndSizeZero)
{
    AutoSaver::deleteOldAutoSaves (juce::Time (clock.currentTimeMillis()));
    EXPECT_FALSE (AutoSaver::getAutoSaveFolder().exists());
    EXPECT_EQ (AutoSaver::getAutoSaveFolderSizeText(), "0 bytes");
}

TEST_F (AutoSaverTest, FolderSizeCountsEveryFileBelowIt)
{
    const struct
    {
        std::vector<std::pair<const char*, juce::int64>> files;
        juce::String expected;
    } cases[] = {
        { { { "a.korvel", 999 } }, "999 bytes" },
        { { { "a.korvel", 1000 }, { "deeper/b.korvel", 500 } }, "1.5 KB" },
        { { { "a.korvel", 499999 } }, "500.0 KB" },
        { { { "a.korvel", 500000 } }, "0.5 MB" },
        { { { "a.korvel", 2500000000 } }, "2.5 GB" },
    };

    const auto folder = AutoSaver::getAutoSaveFolder();

    for (const auto& c : cases)
    {
        folder.deleteRecursively();

        for (const auto& [name, size] : c.files)
        {
            const auto file = folder.getChildFile (name);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            ASSERT_TRUE (file.create());
            // Sparse: the size is real, the disk space is not used.
            ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
        }

        EXPECT_EQ (AutoSaver::getAutoSaveFolderSizeText(), c.expected);
    }
}

TEST_F (AutoSaverTest, FolderSizeFollowsNoLinkAndCountsAHugeFolderOnlyInPart)
{
    const auto folder = AutoSaver::getAutoSaveFolder();
    ASSERT_TRUE (folder.getChildFile ("deeper").createDirectory());

    const auto make = [] (const juce::File& file, off_t size)
    {
        ASSERT_TRUE (file.create());
        ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), size), 0);
    };

    make (folder.getChildFile ("a.korvel"), 1000);
    make (folder.getChildFile ("deeper/b.korvel"), 500);

    // Links that loop back up, one to the whole file system and one to a file: none is counted or followed.
    for (const auto& [link, named] : { std::pair { "up", ".." },
                                       { "up-twice", "../.." },
                                       { "deeper/back", ".." },
                                       { "deeper/self", "." },
                                       { "everything", "/" },
                                       { "again.korvel", "a.korvel" } })
        ASSERT_EQ (symlink (named, folder.getChildFile (link).getFullPathName().toRawUTF8()), 0) << link;

    EXPECT_EQ (AutoSaver::getAutoSaveFolderSizeText(), "1.5 KB");

    // More entries than are counted: the text says the folder holds at least what was counted.
    for (int i = 0; i < AutoSaver::maxEntriesCounted; ++i)
        make (folder.getChildFile ("many/" + juce::String (i) + ".korvel"), 0);

    EXPECT_TRUE (AutoSaver::getAutoSaveFolderSizeText().startsWith ("at least "))
        << AutoSaver::getAutoSaveFolderSizeText();
}

// The File menu's count: made on the folder's worker, so that a disk that does not answer holds up no menu.
TEST_F (AutoSaverTest, TheCountedFolderSizeIsTheWorkersLastCountAndACountUnderwayOutlivesItsAutoSaver)
{
    const auto file = AutoSaver::getAutoSaveFolder().getChildFile ("a.korvel");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 1500)));

    auto& work = engine->getUnsavedWork().getFileWork();
    auto saver = std::make_unique<AutoSaver> (*project);
    const auto countThenLook = [&]
    {
        saver->getAutoSaveFolderSizeTextCounted();
        EXPECT_TRUE (testing_support::finishFileWork (work));
        return saver->getAutoSaveFolderSizeTextCounted();
    };

    EXPECT_EQ (countThenLook(), "1.5 KB");

    // An opening shows what the count started by the one before found.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 999)));
    ASSERT_TRUE (testing_support::finishFileWork (work));
    EXPECT_EQ (countThenLook(), "999 bytes");

    // The auto-saver goes (the program ends) while the folder's worker has yet to make the count it started.
    {
        testing_support::HeldFolderWork held (file.getParentDirectory(), work);
        saver->getAutoSaveFolderSizeTextCounted();
        saver = nullptr;
    }

    EXPECT_TRUE (testing_support::finishFileWork (work));
}

TEST_F (AutoSaverTest, AnAutoSaveCutShortBeforeItWasNamedIsNamedOrRemovedQuietlyAndAnythingElseStays)
{
    // As the program leaves them when it is made to end at once while it writes: the bytes under a temporary name.
    const auto folder = AutoSaver::getAutoSaveFolder();
    ASSERT_TRUE (folder.createDirectory());
    const juce::String project (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<KORVEL version=\"2.0.5\" Edits=\"3\"/>\r\n");
    const auto started = juce::Time (clock.currentTimeMillis());
    const auto earlier = juce::Time (started.toMilliseconds() - dayMs);

    enum class Becomes
    {
        named,
        removed,
        kept
    };

    const struct
    {
        const char* name;
        juce::String text;
        Becomes becomes;
        const char* namedAs = nullptr;
        bool writtenThisRun = false;
    } files[] = {
        { "Show [Auto-saved on a]_temp0a1b2c3d.korvel", project, Becomes::named, "Show [Auto-saved on a].korvel" },
        { "Show [Auto-saved on b]_tempffffffff.korvel", project, Becomes::named, "Show [Auto-saved on b] (2).korvel" },
        { "Show [Auto-saved on b].korvel", "<KORVEL version=\"2.0.5\"/>", Becomes::kept },
        // An end cut short while the disk hung: nothing, or the start of the project, got through.
        { "Show [Auto-saved on c]_temp12345678.korvel", project.substring (0, 50), Becomes::removed },
        { "Show [Auto-saved on c]_temp23456789.korvel", "", Becomes::removed },
        { "Show [Auto-saved on c]_temp3456789a.korvel", project.substring (0, 20), Becomes::removed },
        // Not a project's start: a file of someone's own under such a name.
        { "Show [Auto-saved on d]_temp12345678.korvel", "<PRESET/>", Becomes::kept },
        { "Show [Auto-saved on d]_temp23456789.korvel", "Notes for the show", Becomes::kept },
        { "Notes_temp.korvel", project, Becomes::kept },
        { "Notes_tempxyzxyzxy.korvel", project, Becomes::kept },
        // The program's own temporary names, which no other file has: one that holds no whole project goes, whatever
        // it holds.
        { ".Show [Auto-saved on f].korvel.0a1b2c3d.korvel-tmp", project, Becomes::named,
          "Show [Auto-saved on f].korvel" },
        { ".Show [Auto-saved on g].korvel.12345678.korvel-tmp", "", Becomes::removed },
        { ".Show [Auto-saved on g].korvel.23456789.korvel-tmp", project.substring (0, 70), Becomes::removed },
        { ".Show [Auto-saved on g].korvel.3456789a.korvel-tmp", "<PRESET/>", Becomes::removed },
        // A write of this run may still be on its way.
        { "Show [Auto-saved on e]_temp12345678.korvel", "", Becomes::kept, nullptr, true },
        { "Show [Auto-saved on e]_temp23456789.korvel", project, Becomes::kept, nullptr, true },
    };

    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.name);
        ASSERT_TRUE (file.replaceWithText (f.text));
        ASSERT_TRUE (
            file.setLastModificationTime (f.writtenThisRun ? juce::Time (started.toMilliseconds() + 1000) : earlier));
    }

    std::stringstream said;
    auto* const standardError = std::cerr.rdbuf (said.rdbuf());
    const auto named = AutoSaver::recoverUnfinishedAutoSaves (started);
    std::cerr.rdbuf (standardError);
    EXPECT_EQ (said.str(), "") << "a start says nothing of them";
    EXPECT_EQ (named.size(), 3);

    for (const auto& f : files)
    {
        const auto file = folder.getChildFile (f.namedAs != nullptr ? f.namedAs : f.name);

        if (f.becomes == Becomes::removed)
        {
            EXPECT_FALSE (file.exists()) << f.name;
            continue;
        }

        EXPECT_EQ (file.loadFileAsString(), f.text) << f.name;

        if (! f.writtenThisRun)
        {
            EXPECT_EQ (file.getLastModificationTime(), earlier) << f.name << ": the auto-save keeps its age";
        }

        if (f.becomes == Becomes::named)
        {
            EXPECT_FALSE (folder.getChildFile (f.name).exists()) << f.name;
            EXPECT_TRUE (named.contains (file)) << f.name;
        }
    }
}
