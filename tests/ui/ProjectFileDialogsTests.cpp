/*
 * Exercises saving, exporting and opening projects through dialogs, against real files in a
 * temporary folder. The engine is handed scripted file choosers and alerts, which record what was
 * asked and give an answer set beforehand or one the test gives later. A save answers by callback
 * once its file work has ended, so the tests run the message loop before they look at the answer,
 * the disk, the project's saved state and the recent files. The later tests are mostly about
 * files, projects or edits that change while a question stands or a write runs.
 */
#include "core/ApplicationSettings.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceIDs.h"
#include "engine/KorvelEngine.h"
#include "model/Project.h"
#include "model/ProjectFiles.h"
#include "platform/UserFolders.h"
#include "support/EngineTest.h"
#include "support/FileWorkWaits.h"
#include "support/ProvidedSettings.h"
#include "support/ScopedSmallDisk.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/StallingFileSystem.h"
#include "support/TemporaryUserFolders.h"
#include "ui/ProjectFileDialogs.h"

#include <cerrno>
#include <functional>
#include <optional>

namespace
{
// Gives each test an engine that asks its questions through the scripts below, and an open project
// without a file. The engine is handed pointers to these members, so they must outlive its use of
// them.
class ProjectFileDialogsTest : public EngineTest
{
protected:
    void handToEngine (Engine::Handed& engineMade) override
    {
        engineMade.provide<FileChoosers> (&choosers);
        engineMade.provide<Alerts> (&alerts);
    }

    // The base comes first because the settings and the project are built on its engine;
    // TearDown() takes them down in the reverse order. The recent files are cleared so that the
    // counts in the tests start from 0.
    void SetUp() override
    {
        EngineTest::SetUp();
        settings = std::make_unique<ProvidedSettings> (*engine);
        settings->getRecentFiles().clear();
        project = std::make_unique<Project> (*engine);
        project->loadProject (makeProject());
    }

    void TearDown() override
    {
        project = nullptr;
        settings = nullptr;
        EngineTest::TearDown();
    }

    /** A project with a device and an arrangement of two scenes: enough to show a change in its file. */
    static juce::ValueTree makeProject()
    {
        auto root = Project::createEmptyProjectTree();
        root.getChildWithName (IDs::DEVICEMANGER).appendChild (TestDevice::makeNode(), nullptr);
        // The ampersand and the quotes have to be escaped in an XML attribute, so a save and load
        // of this project also goes through the escaping.
        juce::ValueTree arrangement (IDs::ARRANGEMENT, { { IDs::Name, "Tour & \"Encore\"" } });

        for (auto* title : { "Verse", "Chorus" })
            arrangement.appendChild (juce::ValueTree (IDs::SCENE, { { IDs::Title, title } }), nullptr);

        root.getChildWithName (IDs::ARRANGEMENTMANAGER).appendChild (arrangement, nullptr);
        return root;
    }

    juce::File fileNamed (const juce::String& path) const { return folders.getRoot().getChildFile (path); }

    RecentFiles& recent() { return settings->getRecentFiles(); }

    /** Waits for the writes underway to end, and their answers to come. */
    void settle()
    {
        // A failed ASSERT leaves this helper only: after a timeout the failure is recorded, but
        // the calling test goes on.
        ASSERT_TRUE (testing_support::runMessageLoopUntil (
            [this] { return ! engine->getUnsavedWork().isAnyWriteUnderway(); }, 30000));
        testing_support::pumpMessages();
    }

    /** Runs an asynchronous save and returns its answer (nothing when it never answered). */
    template <typename Start>
    std::optional<bool> answerOf (Start&& startIt)
    {
        // settle() waits for writes, not for questions: a save that stands at an unanswered alert
        // or dialog comes back as an empty result, which is neither a yes nor a no.
        std::optional<bool> result;
        startIt ([&] (bool r) { result = r; });
        settle();
        return result;
    }

    TemporaryUserFolders folders;
    ScriptedFileChoosers choosers;
    ScriptedAlerts alerts;
    std::unique_ptr<ProvidedSettings> settings;
    std::unique_ptr<Project> project;
};
} // namespace

TEST_F (ProjectFileDialogsTest, SaveAsNamesTheProjectAfterItsFileAndAnExportChangesNothingOfIt)
{
    const auto show = fileNamed ("Shows/Show.korvel");
    ASSERT_TRUE (show.getParentDirectory().createDirectory());
    // The script answers the save dialog with this file as if the user had picked it; an empty
    // juce::File stands for a dismissed dialog.
    choosers.answerWith = show;
    ASSERT_FALSE (project->isSaved());

    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);

    ASSERT_EQ (choosers.asked.size(), 1u);
    EXPECT_EQ (choosers.asked[0].title, "Please select where you would like to save the file...");
    EXPECT_EQ (choosers.asked[0].wildcard, "*.korvel");
    EXPECT_TRUE (choosers.asked[0].saving);
    EXPECT_TRUE (choosers.asked[0].warnAboutOverwriting);
    EXPECT_EQ (choosers.asked[0].initialLocation, UserFolders::getDocumentsFolder()); // nothing recent yet

    EXPECT_EQ (getProjectName (*engine), "Show.korvel");
    EXPECT_EQ (project->getFile(), show);
    EXPECT_TRUE (project->isSaved());
    ASSERT_EQ (recent().getNumFiles(), 1);
    EXPECT_EQ (recent().getFile (0), show);
    EXPECT_TRUE (show.existsAsFile());

    // A change, then Save: written in place, without a dialog.
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);
    EXPECT_FALSE (project->isSaved());
    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), true);
    EXPECT_EQ (choosers.asked.size(), 1u);
    EXPECT_TRUE (project->isSaved());
    EXPECT_TRUE (show.loadFileAsString().contains ("PerformMode=\"1\""));

    // Exporting a device: the dialog starts beside the project; the project's file, saved state and the
    // recent files stay as they were.
    project->getTree().setProperty (IDs::PerformMode, false, nullptr);
    // The edit before this leaves the project unsaved, so an export that marked it saved, or took
    // Glove.device for the project's file, would show in the checks below.
    const auto device = fileNamed ("Shows/Glove.device");
    choosers.answerWith = device;
    // Child 0 is the device that makeProject() added; the export is handed this subtree, not the
    // project.
    const auto deviceTree = project->getTree().getChildWithName (IDs::DEVICEMANGER).getChild (0);

    EXPECT_EQ (answerOf ([&] (auto done)
                         { ProjectFileDialogs::saveValueTreeWithDialog (*engine, deviceTree, "*.device", done); }),
               true);

    EXPECT_EQ (choosers.asked.back().wildcard, "*.device");
    EXPECT_EQ (choosers.asked.back().initialLocation, show.getParentDirectory());
    EXPECT_TRUE (device.existsAsFile());
    EXPECT_EQ (getProjectName (*engine), "Show.korvel");
    EXPECT_FALSE (project->isSaved());
    ASSERT_EQ (recent().getNumFiles(), 1);
    EXPECT_EQ (recent().getFile (0), show);
}

TEST_F (ProjectFileDialogsTest, ADismissedDialogOrAFailedWriteLeavesTheProjectWithoutAFile)
{
    // A plain file where the folder would have to be: nothing can be written below it.
    const auto blocker = fileNamed ("NotAFolder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    struct Case
    {
        const char* name;
        juce::File chosen;
    };

    // Save on a project without a file asks for one, so both passes go through the dialog: the
    // first gets no file, the second gets one below NotAFolder, whose folder cannot be made.
    for (auto c : { Case { "dismissed", juce::File() }, Case { "unwritable", blocker.getChildFile ("Show.korvel") } })
    {
        choosers.answerWith = c.chosen;
        // What a failed write says on the error stream is captured and dropped, so that it stays
        // out of the test's own output.
        testing::internal::CaptureStderr();
        const auto written = answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); });
        testing::internal::GetCapturedStderr();

        EXPECT_EQ (written, false) << c.name;
        EXPECT_FALSE (project->hasFile()) << c.name;
        EXPECT_EQ (getProjectName (*engine), "Untitled Project") << c.name;
        EXPECT_FALSE (project->isSaved()) << c.name;
        EXPECT_EQ (recent().getNumFiles(), 0) << c.name;
    }

    // The next save still asks for a file rather than writing to the one that failed.
    choosers.answerWith = fileNamed ("Show.korvel");
    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), true);
    // Two dialogs from the loop and this one: had the failed file been kept, the save would have
    // gone there and asked nothing.
    EXPECT_EQ (choosers.asked.size(), 3u);
    EXPECT_EQ (getProjectName (*engine), "Show.korvel");
}

// The figures: "Saving Takes Long" and "Still Saving" stayed on screen after the file was written, still
// saying that the disk there does not answer.
TEST_F (ProjectFileDialogsTest, TheNoticesOfASaveThatTakesLongGoTheMomentItsFileIsWritten)
{
    const auto show = fileNamed ("Shows/Show.korvel");
    ASSERT_TRUE (show.getParentDirectory().createDirectory());
    choosers.answerWith = show;
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), true);
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);

    // From here the work on the Shows folder is held until release(), so a write begins but does
    // not end, as on a disk that hangs. The file was saved once before this, so the save below
    // needs no dialog.
    testing_support::HeldFolderWork held (show.getParentDirectory(), engine->getUnsavedWork().getFileWork());
    std::optional<bool> written;
    juce::StringArray standingAtTheAnswer;
    // The notices are looked up inside the answer, not after it: one that was taken down only a
    // moment later would still be caught here.
    ProjectFileDialogs::saveProject (*engine,
                                     [&] (bool ok)
                                     {
                                         written = ok;
                                         standingAtTheAnswer = alerts.standingNotices ("Saving Takes Long");
                                         standingAtTheAnswer.addArray (alerts.standingNotices ("Still Saving"));
                                     });

    // The notice is due after slowWriteNoticeMs; advancing by just that has to be enough to bring
    // it up.
    advance (ProjectFileDialogs::slowWriteNoticeMs);
    const auto slow = alerts.standingNotices ("Saving Takes Long");
    ASSERT_EQ (slow.size(), 1) << slow.joinIntoString ("\n");
    EXPECT_TRUE (slow[0].contains ("\"Show.korvel\" in " + show.getParentDirectory().getFullPathName())) << slow[0];
    EXPECT_TRUE (slow[0].contains ("the disk there does not answer")) << slow[0];

    // A second save is not started, and said once.
    std::vector<bool> again;

    // Each call is refused with false while the first write is held, yet both together put up a
    // single Still Saving notice.
    for (int i = 0; i < 2; ++i)
        ProjectFileDialogs::saveProject (*engine, [&again] (bool ok) { again.push_back (ok); });

    testing_support::pumpMessages();
    EXPECT_EQ (again, (std::vector<bool> { false, false }));
    const auto still = alerts.standingNotices ("Still Saving");
    ASSERT_EQ (still.size(), 1) << still.joinIntoString ("\n");
    EXPECT_TRUE (still[0].contains ("the disk there does not answer")) << still[0];

    // Lets the held write end; its answer and the removal of both notices follow while settle()
    // runs the messages.
    held.release();
    settle();
    EXPECT_EQ (written, true);
    EXPECT_TRUE (standingAtTheAnswer.isEmpty()) << standingAtTheAnswer.joinIntoString ("\n");
    EXPECT_TRUE (alerts.standingNotices ("Saving Takes Long").isEmpty());
    EXPECT_TRUE (alerts.standingNotices ("Still Saving").isEmpty());
}

TEST_F (ProjectFileDialogsTest, ASaveTheDiskRefusesSaysOnScreenWhichFileAndWhyAndTheProjectStaysUnsaved)
{
    testing_support::ScopedSmallDisk disk (fileNamed ("Disk"));

    if (! disk.isActive())
        GTEST_SKIP() << "this test run may not mount a disk of its own";

    const auto show = disk.getFolder().getChildFile ("Show.korvel");
    choosers.answerWith = show;
    // Saves once while the disk still works: the project then has a file, and its text, kept in
    // saved, is what both refused saves must leave as it was.
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
    const auto saved = show.loadFileAsString();

    // refuse makes the disk turn writes down and returns whether it managed to. chosen is what a
    // save dialog would get; it is empty for the plain Save, which writes to the project's file
    // and asks for none.
    struct Case
    {
        const char* refusal;
        std::function<bool()> refuse;
        bool saveAs;
        juce::File chosen;
        const char* title;
        const char* reason;
    };

    // Save writes over the project's file; Save As makes a new folder for its file.
    const Case cases[] = {
        { "a full disk",
          [&] { return disk.fill(); },
          false,
          {},
          "Not Saved: No space left on the disk",
          "no space left on the disk" },
        { "a read-only disk", [&] { return disk.makeReadOnly(); }, true,
          disk.getFolder().getChildFile ("Sets/Other.korvel"), "Not Saved: The disk is read-only",
          "the disk is read-only" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.refusal);
        // Turned over rather than set, so that each pass has a change to save: setting a property
        // to the value it already has changes nothing in a ValueTree.
        project->getTree().setProperty (IDs::PerformMode, ! (bool) project->getTree()[IDs::PerformMode], nullptr);
        ASSERT_TRUE (c.refuse());
        alerts.shown.clear();
        choosers.answerWith = c.chosen;

        testing::internal::CaptureStderr();
        const auto written = answerOf (
            [&] (auto done)
            {
                if (c.saveAs)
                    ProjectFileDialogs::saveProjectAs (*engine, done);
                else
                    ProjectFileDialogs::saveProject (*engine, done);
            });
        testing::internal::GetCapturedStderr();

        EXPECT_EQ (written, false);
        ASSERT_EQ (alerts.shown.size(), 1u) << "said once, on screen";
        const auto& alert = alerts.shown[0];
        const auto file = c.saveAs ? c.chosen : show;
        EXPECT_EQ (alert.title, c.title);
        EXPECT_TRUE (alert.message.contains (file.getFullPathName() + ": " + c.reason)) << alert.message;
        // The sentence about the old file belongs to a save over an existing file; Save As names a
        // new one, Sets/Other.korvel, where there was none to keep.
        EXPECT_EQ (alert.message.contains ("The file that was there is unchanged."), ! c.saveAs) << alert.message;
        alerts.answer (0);

        EXPECT_FALSE (project->isSaved());
        EXPECT_EQ (project->getFile(), show);
        EXPECT_EQ (show.loadFileAsString(), saved);
        // The passes build on each other: the filler of the full disk is still there when the disk
        // is made read-only, which is why both count 2 entries. A half-written file or an empty
        // Sets folder left behind would make it 3.
        EXPECT_EQ (disk.getFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 2)
            << "only the project's file and the disk's filler";
    }
}

TEST_F (ProjectFileDialogsTest, UnsavedChangesAreOfferedForSavingBeforeAnotherProjectLoads)
{
    struct Case
    {
        const char* name;
        bool saved;
        int button;      // -1: no question may come
        bool chooseFile; // whether the save dialog picks a file
        bool mayLoad;
        bool confirmed; // "File Saved!" shown
    };

    int n = 0;

    // The button numbers are those of the question: 2 saves, 1 goes on without saving, 0 stops. A
    // Save whose dialog is dismissed counts as a stop: mayLoad is false and no confirmation
    // follows.
    for (auto c :
         { Case { "saved already", true, -1, false, true, false }, Case { "save", false, 2, true, true, true },
           Case { "save, dialog dismissed", false, 2, false, false, false },
           Case { "don't save", false, 1, false, true, false }, Case { "cancel", false, 0, false, false, false } })
    {
        SCOPED_TRACE (c.name);
        project->loadProject (makeProject());
        // With its file taken away, a Save has to go through the dialog, and chooseFile then
        // decides whether it gets a file.
        project->setFile ({});
        project->setSaved (c.saved);
        alerts.shown.clear();
        alerts.answerWith = c.button;
        choosers.answerWith = c.chooseFile ? fileNamed ("Saved" + juce::String (++n) + ".korvel") : juce::File();

        EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::askToSaveBeforeLoading (*engine, done); }),
                   c.mayLoad);

        if (c.button < 0)
        {
            EXPECT_TRUE (alerts.shown.empty());
            continue;
        }

        ASSERT_GE (alerts.shown.size(), 1u);
        const auto& question = alerts.shown[0];
        EXPECT_EQ (question.title, "Load Project");
        EXPECT_EQ (question.message, "Save the current Project before loading a new one?");
        EXPECT_EQ (question.icon, AlertSpec::Icon::none);
        const std::vector<std::pair<juce::String, int>> buttons { { "Save", 2 }, { "Don't Save", 1 }, { "Cancel", 0 } };
        ASSERT_EQ (question.buttons.size(), buttons.size());

        for (size_t i = 0; i < buttons.size(); ++i)
        {
            EXPECT_EQ (question.buttons[i].text, buttons[i].first);
            EXPECT_EQ (question.buttons[i].result, buttons[i].second);
        }

        ASSERT_EQ (alerts.shown.size(), c.confirmed ? 2u : 1u);

        if (c.confirmed)
        {
            EXPECT_EQ (alerts.shown[1].title, "File Saved!");
            EXPECT_EQ (alerts.shown[1].message, "The file was saved");
            EXPECT_TRUE (project->isSaved());
        }
    }
}

TEST_F (ProjectFileDialogsTest, TheSavedConfirmationComesAfterWhatFollowsTheSaveSoThatItLiesAboveIt)
{
    // What follows the save (a new project) opens a new main window: an alert shown before it would lie behind it.
    project->loadProject (makeProject());
    project->setFile ({});
    project->setSaved (false);
    alerts.answerWith = 2; // "Save"
    choosers.answerWith = fileNamed ("Before New.korvel");
    std::vector<juce::String> shownWhenLoading;

    // The titles are copied inside the callback, the moment the load may go on: just the question
    // may have been shown by then, and File Saved! has to follow later. A callback that never came
    // would leave the list empty and fail the check.
    ProjectFileDialogs::askToSaveBeforeLoading (*engine,
                                                [&] (bool mayLoad)
                                                {
                                                    EXPECT_TRUE (mayLoad);

                                                    for (auto& alert : alerts.shown)
                                                        shownWhenLoading.push_back (alert.title);
                                                });
    settle();

    EXPECT_EQ (shownWhenLoading, std::vector<juce::String> { "Load Project" });
    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_EQ (alerts.shown[1].title, "File Saved!");
}

TEST_F (ProjectFileDialogsTest, OpenDialogReadsTheChosenFileAndOnlyAProjectBecomesTheProjectsFile)
{
    const auto show = fileNamed ("Show.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, makeProject(), show, false));
    const auto preset = fileNamed ("Preset.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, juce::ValueTree ("PRESET", { { "Name", "Pads" } }), preset, false));
    const auto notXml = fileNamed ("Broken.korvel");
    ASSERT_TRUE (notXml.replaceWithText ("this is not XML"));
    // The files were written through the same engine; the list is emptied so that the counts in
    // the loop start from 0.
    recent().clear();

    struct Case
    {
        const char* name;
        juce::File chosen;
        juce::String pattern;
        juce::Identifier readType; // invalid: nothing read
        bool becomesProjectFile;
    };

    // The case that opens a project has to stay last: it gives the project its file and a recent
    // entry, which nothing in the loop takes away, so a later case that expects neither would
    // fail. An empty pattern reads the same Show.korvel as a plain tree, and the dialog then asks
    // with "*".
    for (auto c : { Case { "dismissed", juce::File(), "*.korvel", {}, false },
                    Case { "not a project", preset, "*.korvel", "PRESET", false },
                    Case { "not XML", notXml, "*.korvel", {}, false },
                    Case { "missing", fileNamed ("Gone.korvel"), "*.korvel", {}, false },
                    Case { "a project as a plain tree", show, "", IDs::KORVEL, false },
                    Case { "a project", show, "*.korvel", IDs::KORVEL, true } })
    {
        SCOPED_TRACE (c.name);
        choosers.answerWith = c.chosen;
        // Tells a callback that has not come from one that came with an invalid tree, which is the
        // answer for a dismissed dialog and for a file that cannot be read.
        std::optional<juce::ValueTree> loaded;

        // Read on the file's worker: the tree comes a moment later.
        testing::internal::CaptureStderr();
        ProjectFileDialogs::loadValueTreeWithDialog (*engine, c.pattern, [&] (juce::ValueTree tree) { loaded = tree; });
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return loaded.has_value(); }, 30000));
        testing::internal::GetCapturedStderr();

        EXPECT_EQ (choosers.asked.back().title, "Please select a file to open...");
        EXPECT_EQ (choosers.asked.back().wildcard, c.pattern.isEmpty() ? "*" : c.pattern);
        EXPECT_FALSE (choosers.asked.back().saving);
        ASSERT_TRUE (loaded.has_value());
        EXPECT_EQ (loaded->getType(), c.readType);
        EXPECT_EQ (project->hasFile(), c.becomesProjectFile);
        EXPECT_EQ (recent().getNumFiles(), c.becomesProjectFile ? 1 : 0);
    }

    EXPECT_EQ (project->getFile(), show);
    EXPECT_EQ (recent().getFile (0), show);
}

TEST_F (ProjectFileDialogsTest, ASavedProjectReloadsByteForByte)
{
    // An accented letter, written as the UTF-8 bytes c3 a9, and characters that XML escapes: a
    // name spoiled by the encoding or the escaping would differ after the reload.
    project->getTree()
        .getChildWithName (IDs::DEVICEMANGER)
        .getChild (0)
        .setProperty (IDs::UserDeviceName, juce::String::fromUTF8 ("Gant gauche \xc3\xa9t\xc3\xa9 <L> & \"R\""),
                      nullptr);

    const auto first = fileNamed ("First.korvel");
    choosers.answerWith = first;
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);

    juce::ValueTree read;
    ASSERT_TRUE (loadValueTreeFromXmlFile (*engine, first, read, "*.korvel"));
    // The second save then writes what was read from the first file, not the tree that was in
    // memory before, so equal bytes show that nothing of this project was lost or reordered on the
    // way.
    project->loadProject (read);
    settle();

    const auto second = fileNamed ("Second.korvel");
    choosers.answerWith = second;
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);

    juce::MemoryBlock before, after;
    ASSERT_TRUE (first.loadFileAsData (before));
    ASSERT_TRUE (second.loadFileAsData (after));
    EXPECT_EQ (before, after);

    const auto text = first.loadFileAsString();
    // The comparison alone would pass for two files that are wrong alike, so the declaration and
    // its CR LF line end are checked too.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_EQ (project->getTree().getChildWithName (IDs::DEVICEMANGER).getChild (0)[IDs::UserDeviceName].toString(),
               juce::String::fromUTF8 ("Gant gauche \xc3\xa9t\xc3\xa9 <L> & \"R\""));
}

TEST_F (ProjectFileDialogsTest, TheDialogsAskThroughTheEngineTheyAreHandedWhileAnotherEngineRuns)
{
    // Both engines exist now, each with its own scripted dialogs: a dialog that went to the engine
    // made last, instead of the one passed in, would be recorded by laterChoosers.
    KorvelEngine later; // made last: the one running now
    ScriptedFileChoosers laterChoosers { later };
    choosers.answerWith = juce::File();
    laterChoosers.answerWith = juce::File();

    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), false);
    std::optional<juce::ValueTree> loaded;
    // A dismissed dialog leaves no file to read, so the answer has to come within the call; no
    // message loop is run before the check.
    ProjectFileDialogs::loadValueTreeWithDialog (*engine, "*.korvel", [&] (juce::ValueTree tree) { loaded = tree; });

    EXPECT_TRUE (loaded.has_value());
    EXPECT_EQ (choosers.asked.size(), 2u);
    EXPECT_TRUE (laterChoosers.asked.empty());
}

namespace
{
/** Writes the text to the file as another program does that replaces it: under another name, then renamed over it. */
bool replaceAsAnotherProgramDoes (const juce::File& file, const juce::String& text)
{
    // The new text is complete under its own name before the rename, and the path then leads to a
    // different file, not to the old one with new bytes. The result is false if either step fails.
    const auto beside = file.getSiblingFile (".sync-" + file.getFileName());
    return beside.replaceWithText (text) && beside.moveFileTo (file);
}

/** Changes the file's first bytes where they are, keeping its size, and gives it back its modification time. */
bool rewriteInPlaceKeepingItsTime (const juce::File& file)
{
    const auto modified = file.getLastModificationTime();

    {
        // A FileOutputStream on an existing file starts at its end, hence the move to 0. The 5
        // characters "<?XML" cover the "<?xml" that a saved project starts with, so the size
        // stays. The block closes the stream before the time is put back; a later flush would
        // change the time again.
        juce::FileOutputStream out (file);

        if (! out.openedOk() || ! out.setPosition (0) || ! out.writeText ("<?XML", false, false, nullptr))
            return false;
    }

    return file.setLastModificationTime (modified);
}
} // namespace

TEST_F (ProjectFileDialogsTest, AFileChangedOnDiskOrGoneIsNotWrittenOverUntilTheUserSaysSo)
{
    const auto show = fileNamed ("Shows/Show.korvel");
    const juce::String theirs ("<KORVEL version=\"2.0.5\" Theirs=\"1\"/>\r\n");

    struct Case
    {
        const char* change;
        std::function<bool()> make;
        const char* title;
        const char* overButton;
    };

    const Case cases[] = {
        { "replaced by a sync tool", [&] { return replaceAsAnotherProgramDoes (show, theirs); }, "Project File Changed",
          "Save Over It" },
        { "written in place, its size and time kept", [&] { return rewriteInPlaceKeepingItsTime (show); },
          "Project File Changed", "Save Over It" },
        { "deleted", [&] { return show.deleteFile(); }, "Project File Missing", "Save There" },
        { "its folder gone with the disk it was on",
          [&] { return show.getParentDirectory().moveFileTo (fileNamed ("Unplugged")); }, "Project Folder Missing",
          "Save There" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        // The last case moves the Shows folder to this name, and a folder with files already there
        // would be in the way. The next line makes Shows again where such a move has taken it.
        fileNamed ("Unplugged").deleteRecursively();
        ASSERT_TRUE (show.getParentDirectory().createDirectory());
        choosers.answerWith = show;
        ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
        // From here a save dialog gets no ready answer: it would stay open, and the save with it.
        choosers.answerWith.reset();

        // An edit here, and the change on disk.
        project->getTree().setProperty (IDs::PerformMode, ! (bool) project->getTree()[IDs::PerformMode], nullptr);
        ASSERT_TRUE (c.make());
        // A missing file reads as (none), so one comparison covers a changed file and a deleted
        // one.
        const auto onDisk = [&] { return show.existsAsFile() ? show.loadFileAsString() : juce::String ("(none)"); };
        const auto before = onDisk();
        // False for the case whose folder has gone: asking must not create it again before the
        // user has chosen Save There.
        const auto folderThere = show.getParentDirectory().isDirectory();

        // Asked each time, with nothing written meanwhile; a cancel writes nothing.
        for (const auto& [answer, written] : { std::pair { "Cancel", false }, std::pair { c.overButton, true } })
        {
            // Cancel has to come first: it leaves the difference on disk, so the second save meets
            // it and asks again. Once written over, the file is the project's own and no question
            // would come.
            SCOPED_TRACE (answer);
            alerts.shown.clear();
            std::optional<bool> result;
            ProjectFileDialogs::saveProject (*engine, [&] (bool r) { result = r; });
            // Ends although the question is open, because no write runs while it stands.
            settle();

            ASSERT_EQ (alerts.shown.size(), 1u);
            const auto& question = alerts.shown[0];
            EXPECT_EQ (question.title, c.title);
            EXPECT_TRUE (question.message.contains (show.getFileName())) << question.message;
            const std::vector<std::pair<juce::String, bool>> buttons { { c.overButton, true },
                                                                       { "Save As...", false },
                                                                       { "Cancel", false } };
            ASSERT_EQ (question.buttons.size(), buttons.size());

            for (size_t i = 0; i < buttons.size(); ++i)
            {
                EXPECT_EQ (question.buttons[i].text, buttons[i].first);
                EXPECT_EQ (question.buttons[i].clickOnly, buttons[i].second) << "only a click writes over the file";
            }

            EXPECT_FALSE (result.has_value());
            EXPECT_EQ (onDisk(), before) << "written before the answer";
            EXPECT_EQ (show.getParentDirectory().isDirectory(), folderThere);

            ASSERT_TRUE (alerts.answer (juce::String (answer)));
            settle();
            EXPECT_EQ (result, written);
            EXPECT_EQ (project->isSaved(), written);

            if (! written)
            {
                EXPECT_EQ (onDisk(), before);
            }
        }

        EXPECT_TRUE (show.loadFileAsString().contains (
            (bool) project->getTree()[IDs::PerformMode] ? "PerformMode=\"1\"" : "PerformMode=\"0\""));

        // Written over by the program itself, it is the project's own again: the next save asks nothing.
        project->getTree().setProperty (IDs::PerformMode, ! (bool) project->getTree()[IDs::PerformMode], nullptr);
        alerts.shown.clear();
        EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), true);
        EXPECT_TRUE (alerts.shown.empty());
    }
}

TEST_F (ProjectFileDialogsTest, SaveAgainWhileTheQuestionAboutAChangedFileIsOpenAsksNothingMore)
{
    // Ctrl+S with the question open stacked a second one.
    const auto show = fileNamed ("Show.korvel");
    choosers.answerWith = show;
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
    choosers.answerWith.reset();
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);
    ASSERT_TRUE (replaceAsAnotherProgramDoes (show, "<KORVEL version=\"2.0.5\" Theirs=\"1\"/>\r\n"));
    alerts.shown.clear();

    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), std::nullopt);
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Project File Changed");

    // The first question is still open, so this save is turned down with false and the number of
    // alerts stays 1.
    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), false);
    EXPECT_EQ (alerts.shown.size(), 1u) << "asked twice";

    // Answered, the next save asks again.
    ASSERT_TRUE (alerts.answer ("Cancel"));
    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), std::nullopt);
    EXPECT_EQ (alerts.shown.size(), 2u);
    ASSERT_TRUE (alerts.answer ("Cancel"));
}

TEST_F (ProjectFileDialogsTest, SaveAsFromTheQuestionKeepsTheOtherVersionAndAQuitsSaveThatMeetsItAsksToo)
{
    const auto show = fileNamed ("Show.korvel");
    const auto mine = fileNamed ("Mine.korvel");
    const juce::String theirs ("<KORVEL version=\"2.0.5\" Theirs=\"1\"/>\r\n");
    choosers.answerWith = show;
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
    // No ready answer: the dialog that Save As... opens in the second half stays open until the
    // test gives it mine.
    choosers.answerWith.reset();
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);
    ASSERT_TRUE (replaceAsAnotherProgramDoes (show, theirs));

    // Quit's "Save" meets the changed file: asked, and cancelled there, the quit does not go on and nothing is written.
    std::optional<bool> mayQuit;
    ProjectFileDialogs::askToSave (*engine, "Quit", "Save the current Project before exiting?", false,
                                   [&] (bool r) { mayQuit = r; });
    // Answers the question about quitting; the save it starts finds theirs on disk and puts up the
    // second alert. Cancelling that one has to reach mayQuit as false, or a quit would go on with
    // the edits unsaved.
    ASSERT_TRUE (alerts.answer ("Save"));
    settle();
    ASSERT_EQ (alerts.shown.size(), 2u);
    EXPECT_EQ (alerts.shown[1].title, "Project File Changed");
    ASSERT_TRUE (alerts.answer ("Cancel"));
    settle();
    EXPECT_EQ (mayQuit, false);
    EXPECT_EQ (show.loadFileAsString(), theirs);
    EXPECT_FALSE (project->isSaved());

    // "Save As...": the project goes to another file; theirs stays.
    mayQuit.reset();
    ProjectFileDialogs::askToSave (*engine, "Quit", "Save the current Project before exiting?", false,
                                   [&] (bool r) { mayQuit = r; });
    ASSERT_TRUE (alerts.answer ("Save"));
    settle();
    ASSERT_TRUE (alerts.answer ("Save As..."));
    // One dialog from the first save and one from the Save As... button: Quit's plain Save opens
    // none, since the project has a file.
    ASSERT_EQ (choosers.asked.size(), 2u);
    EXPECT_TRUE (choosers.asked.back().saving);
    EXPECT_TRUE (choosers.asked.back().warnAboutOverwriting);
    ASSERT_TRUE (choosers.answer (mine));
    settle();

    EXPECT_EQ (mayQuit, true);
    EXPECT_EQ (show.loadFileAsString(), theirs);
    EXPECT_TRUE (mine.loadFileAsString().contains ("PerformMode=\"1\""));
    EXPECT_EQ (project->getFile(), mine);
    EXPECT_TRUE (project->isSaved());
}

TEST_F (ProjectFileDialogsTest, TheProgramsOwnSavesOpensAndSavesThroughALinkAreNeverTakenForAChange)
{
    // A project opened through a link into a folder another program keeps in step, saved again and again.
    const auto real = fileNamed ("Synced/Song-real.korvel");
    const auto link = fileNamed ("Show/Song.korvel");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (link.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeValueTreeToXmlFile (*engine, makeProject(), real, false));
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    juce::ValueTree read;
    ASSERT_TRUE (loadValueTreeFromXmlFile (*engine, link, read, "*.korvel"));
    project->loadProject (read);
    settle();

    // Runs true, false, true, so each save has a change to write and the last leaves PerformMode
    // at 1 for the check on the real file. A save that put a new file in the link's place would
    // fail the link check and leave the real file behind.
    for (int save = 0; save < 3; ++save)
    {
        project->getTree().setProperty (IDs::PerformMode, save % 2 == 0, nullptr);
        EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), true);
        // The message reads shown[0] only when the check fails, which is when there is an alert to
        // read.
        EXPECT_TRUE (alerts.shown.empty()) << "save " << save << " asked: " << alerts.shown[0].title;
        EXPECT_TRUE (link.isSymbolicLink());
    }

    EXPECT_TRUE (real.loadFileAsString().contains ("PerformMode=\"1\""));
}

namespace
{
/** A project that shows whose it is in its file: a root property the other's lacks. */
juce::ValueTree projectMarked (const juce::Identifier& mark)
{
    auto root = Project::createEmptyProjectTree();
    root.setProperty (mark, true, nullptr);
    return root;
}
} // namespace

// A question left standing while another project replaced the one it asked about saved the tree it was given into the
// file of the project open when it was answered.
TEST_F (ProjectFileDialogsTest, AQuestionAnsweredOnceAnotherProjectWasOpenedWritesNothingOfTheOneItAskedAbout)
{
    const auto song = fileNamed ("Song.korvel");
    const auto other = fileNamed ("Other.korvel");
    const auto chosen = fileNamed ("Chosen.korvel");

    struct Case
    {
        const char* question;
        std::function<void (std::function<void (bool)>)> ask;
        const char* button; // nullptr: the save dialog, answered with a file
        bool otherEdited;
        // What the callback has been given once the button is pressed: empty means that a new
        // question, about the other project, stands instead of an answer.
        std::optional<bool> answered;
    };

    const auto askQuit = [this] (std::function<void (bool)> done)
    { ProjectFileDialogs::askToSave (*engine, "Quit", "Save the current Project before exiting?", false, done); };
    const auto askBeforeLoading = [this] (std::function<void (bool)> done)
    { ProjectFileDialogs::askToSaveBeforeLoading (*engine, done); };
    // Changes Song.korvel on disk first, so that the save meets another program's version and has
    // something to ask about.
    const auto saveOverChanged = [&, this] (std::function<void (bool)> done)
    {
        EXPECT_TRUE (replaceAsAnotherProgramDoes (song, "<KORVEL version=\"2.0.5\" Theirs=\"1\"/>\r\n"));
        ProjectFileDialogs::saveProject (*engine, done);
    };
    const auto saveAs = [this] (std::function<void (bool)> done) { ProjectFileDialogs::saveProjectAs (*engine, done); };

    // "Save" on a question about the project asked about the one open then, which, saved, lets what was asked go on.
    const Case cases[] = {
        { "Quit", askQuit, "Save", false, true },
        { "Quit", askQuit, "Save", true, std::nullopt },
        { "Load Project", askBeforeLoading, "Save", false, true },
        { "Load Project", askBeforeLoading, "Don't Save", true, std::nullopt },
        { "Project File Changed", saveOverChanged, "Save Over It", false, false },
        { "Project File Changed", saveOverChanged, "Save As...", false, false },
        { "the save dialog", saveAs, nullptr, false, false },
    };

    // Save, when the other project has no edits, goes on with true, since nothing is left to save.
    // With edits, Save and Don't Save alike were said about Song and so lead to a new question.
    // The saves themselves answer false: the project they were for is no longer open, and the
    // other must not be written in its place.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.question) + ", " + (c.button != nullptr ? c.button : "a file chosen") +
                      (c.otherEdited ? ", the other project edited" : ""));
        // Each pass starts without either file; Chosen has to be missing at the end too, as proof
        // that the late answer to the dialog wrote nothing.
        song.deleteFile();
        chosen.deleteFile();
        ASSERT_TRUE (writeValueTreeToXmlFile (projectMarked ("Other"), other));
        const auto otherBytes = other.loadFileAsString();

        // Song, saved, then edited; the question about it stands.
        project->loadProject (projectMarked ("Song"));
        choosers.answerWith = song;
        ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
        choosers.answerWith.reset();
        project->getTree().setProperty (IDs::PerformMode, true, nullptr);
        alerts.shown.clear();
        std::optional<bool> result;
        c.ask ([&] (bool r) { result = r; });
        settle();
        ASSERT_FALSE (result.has_value());
        // Read after the question is up, because saveOverChanged replaces the file as it asks.
        const auto songBefore = song.loadFileAsString();

        // Another project replaces it meanwhile, as an open that lands does.
        juce::ValueTree read;
        // Opening the file this way also makes Other.korvel the project's file, the one a late
        // answer could write over.
        ASSERT_TRUE (loadValueTreeFromXmlFile (*engine, other, read, "*.korvel"));
        project->loadProject (read);

        if (c.otherEdited)
            project->getTree().setProperty (IDs::GlobalMute, true, nullptr);

        // Counted before the answer, since the number up to here differs: the save dialog is no
        // alert, while the other questions are.
        const auto shownBefore = alerts.shown.size();

        if (c.button != nullptr)
            ASSERT_TRUE (alerts.answer (juce::String (c.button)));
        else
            ASSERT_TRUE (choosers.answer (chosen));

        settle();
        EXPECT_EQ (result, c.answered);
        EXPECT_EQ (other.loadFileAsString(), otherBytes) << "the project opened since was written over";
        EXPECT_FALSE (chosen.exists());
        EXPECT_EQ (song.loadFileAsString(), songBefore);
        EXPECT_EQ (project->getFile(), other);

        // Asked again about the project open now, whose unsaved edits are not dropped unasked.
        EXPECT_EQ (alerts.shown.size(), shownBefore + (c.otherEdited ? 1u : 0u));

        if (c.otherEdited)
        {
            EXPECT_EQ (alerts.shown.back().title, c.question);
            ASSERT_TRUE (alerts.answer ("Cancel"));
            EXPECT_EQ (result, false);
            EXPECT_FALSE (project->isSaved());
        }

        // Closes what still stands, so that an alert of this pass is not the one the next pass
        // answers.
        while (alerts.getNumOpen() > 0)
            alerts.answer (0);
    }
}

// A save before loading lands after an edit made while it was written: the load that follows would drop that edit.
TEST_F (ProjectFileDialogsTest, AnEditMadeWhileTheSaveBeforeLoadingIsWrittenIsAskedAboutBeforeTheLoadGoesOn)
{
    const auto song = fileNamed ("Song.korvel");
    choosers.answerWith = song;
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);
    alerts.shown.clear();

    std::optional<bool> mayLoad;
    ProjectFileDialogs::askToSaveBeforeLoading (*engine, [&] (bool r) { mayLoad = r; });
    ASSERT_TRUE (alerts.answer ("Save"));
    project->getTree().setProperty (IDs::GlobalMute, true, nullptr); // while the file is written
    settle();

    EXPECT_FALSE (mayLoad.has_value()) << "the load went on with the edit unsaved";
    EXPECT_TRUE (song.loadFileAsString().contains ("PerformMode=\"1\""));
    // The order is part of the check: the first question, then the second one because of the
    // GlobalMute edit, then the confirmation of the first save. That edit came after the save had
    // begun, so the project still counts as unsaved and the load has to wait.
    ASSERT_EQ (alerts.shown.size(), 3u);
    EXPECT_EQ (alerts.shown[1].title, "Load Project");
    EXPECT_EQ (alerts.shown[2].title, "File Saved!");

    // Saves the later edit as well; with no edit made during this write, the load may go on.
    ASSERT_TRUE (alerts.answer ("Save"));
    settle();
    EXPECT_EQ (mayLoad, true);
    EXPECT_TRUE (song.loadFileAsString().contains ("GlobalMute=\"1\""));
    EXPECT_TRUE (project->isSaved());
}

// A share that timed out as the save looked at the file was said to hold a file changed by another program.
TEST_F (ProjectFileDialogsTest, ASaveWhoseLookAtTheFileFailsSaysTheDisksReasonAndAsksNothing)
{
    testing_support::StallingFileSystem share (fileNamed ("Share Backing"), fileNamed ("Share"));

    if (! share.whyNotActive().empty())
        GTEST_SKIP() << share.whyNotActive();

    const auto show = share.getFolder().getChildFile ("Show.korvel");
    choosers.answerWith = show;
    // This save goes through while the share still works; it gives the project a file whose text
    // is compared after the failure.
    ASSERT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProjectAs (*engine, done); }), true);
    const auto saved = show.loadFileAsString();
    project->getTree().setProperty (IDs::PerformMode, true, nullptr);
    alerts.shown.clear();

    // From here a look at a file on the share fails with EIO, so the save cannot tell whether the
    // file has changed. It has to give up with that reason and not take the failure for a change
    // by another program.
    ASSERT_TRUE (share.failLooks (EIO));
    testing::internal::CaptureStderr();
    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), false);
    // Here the captured text is kept: the reason has to be on the error stream as well as in the
    // alert.
    const auto said = testing::internal::GetCapturedStderr();
    // Ends the failures before the test reads the file itself further down.
    ASSERT_TRUE (share.succeed());

    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Not Saved: Input/output error");
    EXPECT_TRUE (alerts.shown[0].message.contains (show.getFullPathName() + " before writing it: input/output error"))
        << alerts.shown[0].message;
    EXPECT_FALSE (alerts.shown[0].message.contains ("another program")) << alerts.shown[0].message;
    EXPECT_TRUE (said.find ("input/output error") != std::string::npos) << said;
    alerts.answer (0);
    EXPECT_FALSE (project->isSaved());
    EXPECT_EQ (show.loadFileAsString(), saved);

    // The disk answers again: the save writes, asking nothing.
    alerts.shown.clear();
    EXPECT_EQ (answerOf ([&] (auto done) { ProjectFileDialogs::saveProject (*engine, done); }), true);
    EXPECT_TRUE (alerts.shown.empty());
    EXPECT_TRUE (show.loadFileAsString().contains ("PerformMode=\"1\""));
}
