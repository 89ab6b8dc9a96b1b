/*
 * Runs the whole program in the test process and checks what the user is asked, and what exists,
 * as it starts, quits and is handed files by a second start. Start-up tests put settings, a clock
 * or a queued answer in place and then call start() themselves, since a modal window can hold that
 * call up. The quit and second-start tests begin with a running program whose alerts and file
 * choosers are scripted. Clicks, saves and loads finish later than the call that asks for them, so
 * checks follow pumpMessages(), waitForFileWork() or runMessageLoopUntil().
 */
#include "app/ApplicationTest.h"
#include "app/CommandIDs.h"
#include "app/CommandLineProject.h"
#include "model/ProjectFiles.h"
#include "platform/UserFolders.h"
#include "support/NestedXml.h"
#include "support/ScopedSmallDisk.h"
#include "support/ScriptedAlerts.h"
#include "support/ScriptedFileChoosers.h"
#include "support/TemporaryFolder.h"
#include "ui/EndUserLicenseAgreementComponent.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <tuple>

#include <sys/stat.h>

namespace
{
// JUCE's flag for a quit message posted to the message loop. It shows that the program has decided
// to end while its objects still exist and can be examined.
bool quitWasPosted() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

// Does not start the program: each test calls start() once its settings, answers or clock are in
// place.
class StartUpTest : public ApplicationTest
{
protected:
    /**
        Answers the licence window once its modal loop runs, with the text of
        a button or "close" for the window's close button, and notes what
        existed while it was shown.
    */
    void answerLicenceWith (const juce::String& answer)
    {
        // Posted before start(), which does not return while the licence is modal; the modal loop
        // then delivers this message. The answer is captured by value because this function has
        // returned by then.
        juce::MessageManager::callAsync (
            [this, answer]
            {
                auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent());

                // With no modal dialog nothing is noted, so a test that expects a licence fails on
                // its count of licencesShown instead of crashing here.
                if (dialog == nullptr)
                    return;

                // Everything is noted before the answer is given, because the answer closes the
                // window and lets the start go on.
                ++licencesShown;
                licenceTitle = dialog->getName();
                windowDuringLicence = app->getMainWindow() != nullptr;
                portDuringLicence = virtualMidi.hasOpenPort();

                if (answer == "close")
                {
                    dialog->closeButtonPressed();
                }
                else if (answer == "ctrl+q")
                {
                    // As pressed in the window, which has the keyboard.
                    dialog->getPeer()->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0));

                    // Otherwise the licence would wait for good.
                    juce::MessageManager::callAsync (
                        []
                        {
                            // Runs one message after the key press. A dialog that is still modal
                            // means the key did not end it: the test fails, and closing the window
                            // lets start() return.
                            if (auto* left =
                                    dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()))
                            {
                                ADD_FAILURE() << "Ctrl+Q left the licence open";
                                left->closeButtonPressed();
                            }
                        });
                }
                else if (auto* button = testing_support::findChild<juce::TextButton> (*dialog, answer))
                {
                    // triggerClick() posts the click as a message, so the button acts after this
                    // callback has returned, with the modal loop still running.
                    button->triggerClick();
                }
            });
    }

    // A missing key reads as false, so an agreement that was never stored and one stored as false
    // look the same here.
    bool storedAgreement()
    {
        return app->getSettings().getPropertiesFile().getBoolValue (IDs::AgreedToEULA.toString());
    }

    // Raised in the callback of answerLicenceWith() and not reset between starts, so it counts
    // over the whole test.
    int licencesShown = 0;
    juce::String licenceTitle;
    // Both begin as true, so that a test expecting false passes only if the callback really saw
    // the licence and overwrote them.
    bool windowDuringLicence = true, portDuringLicence = true;
};
} // namespace

TEST_F (StartUpTest, FirstStartShowsTheLicenceThenTheProjectWindowThePortAndTheConsentQuestionOnce)
{
    // The setting makes the licence due, and the answer has to be queued before the licence's
    // modal loop begins; so both lines stand before start().
    storeSettings ({ { IDs::AgreedToEULA, false } });
    answerLicenceWith ("Agree");
    start();

    EXPECT_EQ (licencesShown, 1);
    EXPECT_EQ (licenceTitle, "Korvel - End User License Agreement");
    EXPECT_FALSE (windowDuringLicence);
    EXPECT_FALSE (portDuringLicence);
    EXPECT_TRUE (storedAgreement());

    ASSERT_NE (app->getMainWindow(), nullptr);
    EXPECT_EQ (app->getMainWindow()->getName(), "[Untitled Project]");
    EXPECT_TRUE (virtualMidi.hasOpenPort());
    auto* question = openQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Allow Crash Reporting?");
    auto* noThanks = testing_support::findChild<juce::TextButton> (*question, "No Thanks");
    ASSERT_NE (noThanks, nullptr);
    noThanks->triggerClick();
    testing_support::pumpMessages();

    // Then, and only then, whether the version may be checked at each start; nothing is asked of the network
    // before the answer, and after "No Thanks" nothing ever is.
    question = openQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Check For Updates?");
    noThanks = testing_support::findChild<juce::TextButton> (*question, "No Thanks");
    ASSERT_NE (noThanks, nullptr);
    noThanks->triggerClick();
    testing_support::pumpMessages();
    EXPECT_EQ (openQuestion(), nullptr);
    // Refusing stores 1. With an answer stored for each question, the second start below has
    // nothing left to ask.
    EXPECT_EQ (app->getSettings().getPropertiesFile().getIntValue (IDs::ConsentToVersionCheck.toString()), 1);
    stop();

    // The next start asks nothing at all.
    start();
    // Still 1 after two starts: the agreement stored by the first one was found by the second.
    EXPECT_EQ (licencesShown, 1);
    EXPECT_EQ (openQuestion(), nullptr);
    EXPECT_NE (app->getMainWindow(), nullptr);
}

// The settings file is written by hand, so that one value can be made unreadable and the copy kept
// beside it can be compared with a known text.
TEST_F (StartUpTest, ASettingsFileWithAValueThatCannotBeReadKeepsTheRestAndSaysSoOnceBeforeAnyQuestion)
{
    // An earlier run's settings, one of them nested far too deep to be read; the crash-report question still open.
    const auto file = ondo::SettingsInterface::getSettingsFile ("Korvel", "settings", "Korvel");
    // An element nested 100000 levels deep. Below, the text is cut from the first "<SIDEBAR"
    // onwards, so that whatever nestedXml() puts before it does not land inside the VALUE element.
    const auto deep = testing_support::nestedXml ("SIDEBAR", "", 100000);
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                              "<VALUE name=\"AgreedToEULA\" val=\"1\"/>\n<VALUE name=\"SidebarState\">" +
                              deep.substr (deep.find ("<SIDEBAR")) +
                              "</VALUE>\n<VALUE name=\"SceneNotesFontSize\" val=\"18\"/>\n</PROPERTIES>\n";
    file.getParentDirectory().createDirectory();
    // Written as raw bytes: replaceWithText() would by default turn each line end into "\r\n", and
    // the copy is compared with this exact text below.
    ASSERT_TRUE (file.replaceWithData (text.toRawUTF8(), text.getNumBytesAsUTF8()));

    testing::internal::CaptureStderr();
    start();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ (licencesShown, 0) << "the licence answer was kept";
    // This value stands after the unreadable one in the file, so finding 18 shows that reading
    // went on past it.
    EXPECT_EQ (app->getSettings().getText (IDs::SceneNotesFontSize), "18");

    auto* notice = openQuestion();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Settings Not Read Whole");
    const auto copy = file.getSiblingFile ("Korvel (unreadable).settings");
    EXPECT_TRUE (notice->getDescription().contains ("SidebarState")) << notice->getDescription();
    EXPECT_TRUE (notice->getDescription().contains (copy.getFullPathName())) << notice->getDescription();
    // The comparison sits inside EXPECT_TRUE because EXPECT_EQ would print both huge texts on a
    // failure.
    EXPECT_TRUE (copy.loadFileAsString() == text) << "the file as it was is kept";

    // The questions come after it.
    auto* ok = testing_support::findChild<juce::TextButton> (*notice, "OK");
    ASSERT_NE (ok, nullptr);
    ok->triggerClick();
    testing_support::pumpMessages();
    auto* question = openQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Allow Crash Reporting?");
    // Dismissed with result 0 and not answered by a button, so this test does not rely on the
    // question being settled for the next start.
    question->exitModalState (0);
    testing_support::pumpMessages();
    stop();

    // Said once.
    start();
    // Another question may well be open here, as the one above was only dismissed; what must not
    // come back is the notice.
    EXPECT_TRUE (openQuestion() == nullptr || openQuestion()->getName() != "Settings Not Read Whole");
    EXPECT_FALSE (file.getSiblingFile ("Korvel (unreadable)(2).settings").exists());
}

TEST_F (StartUpTest, ASettingsSaveTheDiskRefusesIsSaidOnScreenOnceWithTheFileAndWhy)
{
    const auto file = ondo::SettingsInterface::getSettingsFile ("Korvel", "settings", "Korvel");
    // The disk takes the place of the settings folder, so it has to be there before
    // storeSettings() writes: the file must lie on the disk that is filled later.
    testing_support::ScopedSmallDisk disk (file.getParentDirectory());

    if (! disk.isActive())
        GTEST_SKIP() << "this test run may not mount a disk of its own";

    storeSettings ({ { IDs::AgreedToEULA, true }, { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
    // Filled after the settings were stored, so the start can read them while a later save finds
    // no room.
    ASSERT_TRUE (disk.fill());
    // Time stands still until the test advances it, so the delay before a save passes without
    // waiting. The engine gets a pointer to this local through engineOptions, so it must outlive
    // the running program.
    ManualClock clock;
    engineOptions.clock = &clock;
    testing::internal::CaptureStderr();
    start();
    ASSERT_EQ (openQuestion(), nullptr);

    // Counts the notices by name among all desktop windows, since openQuestion() gives one window
    // and could not show that a second one is open.
    const auto openAlerts = []
    {
        int count = 0;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                count += alert->getName() == "Settings Not Saved" ? 1 : 0;

        return count;
    };

    // The theme changed, and changed back: each change is tried, and fails, 3 s later; said once.
    for (const auto theme : { 1, 0 })
    {
        app->setTheme (theme);
        // Makes the delayed save due; waitForFileWork() then lets the attempt run and its failure
        // be told. Two passes give two failed saves.
        clock.advance (ondo::SettingsInterface::saveDelayMs);
        waitForFileWork();
    }

    const juce::String report (testing::internal::GetCapturedStderr());
    EXPECT_EQ (openAlerts(), 1);
    auto* notice = openQuestion();
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getName(), "Settings Not Saved");
    EXPECT_TRUE (notice->getDescription().contains (file.getFullPathName() + ": no space left on the disk"))
        << notice->getDescription();
    // The first and last positions are equal when the words occur no more than once; a second
    // report would move the last one further on.
    EXPECT_EQ (report.indexOf ("could not be saved"), report.lastIndexOf ("could not be saved")) << report;
    // The first notice has to be gone, or the count of 1 at the end could not show that a new one
    // was opened.
    notice->exitModalState (0);
    testing_support::pumpMessages();

    // The disk had room again for a while: the next failure is said again.
    ASSERT_TRUE (disk.getFolder().getChildFile ("filler").deleteFile());
    // With the filler deleted this save succeeds, which ends the run of failures. The change back
    // to theme 0 on the refilled disk is then a new failure and gets a notice of its own.
    app->setTheme (1);
    clock.advance (ondo::SettingsInterface::saveDelayMs);
    waitForFileWork();
    ASSERT_TRUE (disk.fill());
    testing::internal::CaptureStderr();
    app->setTheme (0);
    clock.advance (ondo::SettingsInterface::saveDelayMs);
    waitForFileWork();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ (openAlerts(), 1);
    // Stopped here because the engine still points at clock, which goes when the test returns.
    stop();
}

TEST_F (StartUpTest, AnUnreadableSettingsFileIsSaidBeforeTheLicenceItTookWithItAndOnlyOnce)
{
    // A settings file that is no file: nothing in it can be read, the licence agreement included.
    const auto file = ondo::SettingsInterface::getSettingsFile ("Korvel", "settings", "Korvel");
    // deleteFile() also succeeds when there is no file. A file left in place would make mkfifo()
    // fail, as it does not replace one.
    ASSERT_TRUE (file.deleteFile());
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);

    // Whatever is open, in the order it opens: the notice's OK, the licence's "Agree".
    std::vector<juce::String> shown;
    // Begins as true, so the check below holds only if the notice was seen while no main window
    // existed.
    bool windowDuringNotice = true;
    // The function runs itself again by timer until the licence is answered. It keeps only a weak
    // pointer to itself: a shared one would be a cycle, and the function would never be freed.
    auto answer = std::make_shared<std::function<void()>>();
    *answer = [this, &shown, &windowDuringNotice, weakAnswer = std::weak_ptr<std::function<void()>> (answer)]
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();

        // The click on OK acts later, so the notice may still be modal at the next turn;
        // shown.empty() keeps it from being noted twice. A juce::AlertWindow is no DialogWindow,
        // so the branch below cannot mistake it for the licence.
        if (auto* notice = dynamic_cast<juce::AlertWindow*> (modal); notice != nullptr && shown.empty())
        {
            shown.push_back (notice->getName());
            windowDuringNotice = app->getMainWindow() != nullptr;
            testing_support::findChild<juce::TextButton> (*notice, "OK")->triggerClick();
        }
        else if (auto* licence = dynamic_cast<juce::DialogWindow*> (modal))
        {
            shown.push_back (licence->getName());
            testing_support::findChild<juce::TextButton> (*licence, "Agree")->triggerClick();
            // The licence is the last window expected during the start, so no further turn is
            // scheduled.
            return;
        }

        // Looks again 10 ms later. The timer is served by the modal loop of whichever window is
        // open, or by the start's own loop between them.
        juce::Timer::callAfterDelay (10,
                                     [weakAnswer]
                                     {
                                         if (auto next = weakAnswer.lock())
                                             (*next)();
                                     });
    };
    // Queued before start(), which does not return until both windows are answered. The message
    // holds its own reference to the function until it has run.
    juce::MessageManager::callAsync ([answer] { (*answer)(); });

    testing::internal::CaptureStderr();
    start();
    testing::internal::GetCapturedStderr();
    // A timer still pending now finds the weak pointer empty, so it cannot touch shown or
    // windowDuringNotice after the test has returned.
    answer.reset();

    ASSERT_EQ (shown, (std::vector<juce::String> { "Settings Not Read", "Korvel - End User License Agreement" }));
    EXPECT_FALSE (windowDuringNotice);
    ASSERT_NE (app->getMainWindow(), nullptr);

    // What follows the licence asks what a first start asks; the notice is not said again.
    auto* question = openQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Allow Crash Reporting?");
    // Closing one question is enough for the next to open, even without a button pressed.
    question->exitModalState (0);
    testing_support::pumpMessages();
    question = openQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Check For Updates?");
}

TEST_F (StartUpTest, RecentFilesAndSettingsTheDiskRefusesAreSaidOnScreenBeforeTheProgramEnds)
{
    const auto file = ondo::SettingsInterface::getSettingsFile ("Korvel", "settings", "Korvel");
    testing_support::ScopedSmallDisk disk (file.getParentDirectory());

    if (! disk.isActive())
        GTEST_SKIP() << "this test run may not mount a disk of its own";

    // With the licence and both consents settled in advance, the only window this test should meet
    // is the notice about saving.
    storeSettings ({ { IDs::AgreedToEULA, true },
                     { IDs::ConsentToCrashReports, CrashReporter::consentDeclined },
                     { IDs::ConsentToVersionCheck, CrashReporter::consentDeclined } });
    ManualClock clock;
    engineOptions.clock = &clock;

    // The program goes before its clock, however the test ends.
    struct StopFirst
    {
        std::function<void()> stop;
        // Locals are destroyed in reverse order, so this runs while clock and disk, declared
        // earlier, still exist, also when an ASSERT leaves the test early.
        ~StopFirst() { stop(); }
    } stopFirst { [this] { stop(); } };

    testing::internal::CaptureStderr();
    start();
    ASSERT_EQ (openQuestion(), nullptr);

    // Checks and dismisses in one step: true once the notice was found and closed, false with
    // nothing touched when no window or a different one is open.
    const auto closeNotSaved = [this]
    {
        auto* notice = openQuestion();

        if (notice == nullptr || notice->getName() != "Settings Not Saved")
            return false;

        notice->exitModalState (0);
        testing_support::pumpMessages();
        return true;
    };

    // A project opened on a full disk: its place among the recent files cannot be written, and that is said while
    // the program runs, not only at its end.
    testing_support::TemporaryFolder folder;
    const auto project = folder.getChildFile ("Show.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (Project::createEmptyProjectTree(), project));
    ASSERT_TRUE (disk.fill());
    app->openProjectFile (project);
    // The first wait lets the project open and join the recent files. Advancing the clock makes
    // their save due, and the second wait lets that save fail and be told.
    waitForFileWork();
    clock.advance (ondo::SettingsInterface::saveDelayMs);
    waitForFileWork();
    EXPECT_TRUE (closeNotSaved()) << "the recent files not written were not said";

    // The disk had room for a while; then a setting changed just before Quit cannot be written: said before the end,
    // which waits for the user to have read it.
    ASSERT_TRUE (disk.getFolder().getChildFile ("filler").deleteFile());
    // This save succeeds, so the failure at the end counts as a new one and is said again.
    app->setTheme (1);
    clock.advance (ondo::SettingsInterface::saveDelayMs);
    waitForFileWork();
    ASSERT_TRUE (disk.fill());
    // The clock is not advanced after this change, so its save is still waiting when the quit is
    // requested, and the quit has to attempt it.
    app->setTheme (0);
    // Marked as saved so that the quit does not stop at the question about the project.
    app->getProject().setSaved (true);
    app->systemRequestedQuit();
    waitForFileWork();
    EXPECT_FALSE (quitWasPosted()) << "the program ended before the user could read why";
    ASSERT_TRUE (closeNotSaved()) << "the settings not written at the end were not said";
    // Closing the notice is what lets the quit go on; nothing else is asked of the program in
    // between.
    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitWasPosted));
    testing::internal::GetCapturedStderr();
}

TEST_F (StartUpTest, AFirstStartOpensTheProjectOnItsCommandLine)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
    testing_support::TemporaryFolder folder;
    const auto project = folder.getChildFile ("Double Clicked.korvel");
    auto tree = Project::createEmptyProjectTree();
    tree.setProperty (IDs::GlobalMute, true, nullptr); // so that the test sees which project is open
    ASSERT_TRUE (writeValueTreeToXmlFile (tree, project));
    // A property that is not there reads as false, so the empty project counts as not opened.
    const auto opened = [this] { return (bool) app->getProjectTree()[IDs::GlobalMute]; };

    // As a double-click on a project file starts the program: its path on the command line, quoted or not.
    for (auto commandLine : { project.getFullPathName().quoted(), project.getFullPathName() })
    {
        start (commandLine);
        EXPECT_TRUE (opened()) << commandLine;
        EXPECT_EQ (app->getProject().getFile(), project);
        EXPECT_EQ (app->getMainWindow()->getName(), "[Double Clicked.korvel]");
        EXPECT_EQ (openQuestion(), nullptr);
        stop();
    }

    // Anything else leaves the empty project, as a start without a command line does.
    for (auto commandLine :
         { juce::String ("Double Clicked.korvel"), folder.getChildFile ("Notes.txt").getFullPathName() })
    {
        // The first case is a bare file name, refused although a project of that name exists in
        // the folder; the second is a full path without a project's extension.
        start (commandLine);
        EXPECT_FALSE (opened()) << commandLine;
        EXPECT_EQ (app->getMainWindow()->getName(), "[Untitled Project]");
        EXPECT_EQ (openQuestion(), nullptr);
        stop();
    }

    // A file that cannot be read says so over the empty project.
    const auto broken = folder.getChildFile ("Broken.korvel");
    // The XML breaks off inside a tag, so the parser cannot give any tree.
    ASSERT_TRUE (broken.replaceWithText ("<KORVEL version=\"2.0.5\"><DEVICEMANGER"));
    start (broken.getFullPathName().quoted());
    EXPECT_EQ (app->getMainWindow()->getName(), "[Untitled Project]");
    auto* error = openQuestion();
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->getName(), "Project Load Error");
    error->exitModalState (0);
    testing_support::pumpMessages();
}

// Runs the test below once for each way of refusing the licence; the parameter goes to
// answerLicenceWith() unchanged.
class LicenceRefusalTest : public StartUpTest,
                           public ::testing::WithParamInterface<const char*>
{
};

TEST_P (LicenceRefusalTest, EndsTheProgramBeforeAnyWindowOrPortExists)
{
    storeSettings ({ { IDs::AgreedToEULA, false } });
    answerLicenceWith (GetParam());
    start();

    // Shows that the licence was really seen and answered, so the missing window and port below
    // follow from the refusal.
    EXPECT_EQ (licencesShown, 1);
    EXPECT_TRUE (quitWasPosted());
    EXPECT_EQ (app->getMainWindow(), nullptr);
    EXPECT_FALSE (virtualMidi.hasOpenPort());
    EXPECT_FALSE (storedAgreement());
}

// "Quit" is the text of a button; the other two are the words that answerLicenceWith() treats as
// the close button and the key press.
INSTANTIATE_TEST_SUITE_P (QuitOrClose, LicenceRefusalTest, ::testing::Values ("Quit", "close", "ctrl+q"));

TEST_F (StartUpTest, ShowEulaOpensTheLicenceAsAToolWindowThatEitherButtonCloses)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
    start();

    // Searches the desktop by title, so it works without the window being modal; a null result
    // afterwards tells that the window has gone.
    auto findLicenceWindow = []() -> juce::DialogWindow*
    {
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (window->getName() == "Korvel - End User License Agreement")
                    return window;

        return nullptr;
    };

    // Taken back after the start, so that each button shows its effect: "Quit" has to leave the
    // value false, then "Agree" has to make it true.
    app->getSettings().setValue (IDs::AgreedToEULA, false);

    for (auto button : { "Quit", "Agree" })
    {
        SCOPED_TRACE (button);
        ASSERT_TRUE (invoke (CommandIDs::showEula));
        testing_support::pumpMessages();
        auto* window = findLicenceWindow();
        ASSERT_NE (window, nullptr);
        ASSERT_NE (dynamic_cast<EndUserLicenseAgreementComponent*> (window->getContentComponent()), nullptr);

        testing_support::findChild<juce::TextButton> (*window, button)->triggerClick();
        // The click and the closing happen in later messages. The window may be deleted while this
        // waits, so it is looked up afresh each time and not used again.
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return findLicenceWindow() == nullptr; }));
        // At start-up "Quit" ends the program; here it only closes the window and the program runs
        // on.
        EXPECT_FALSE (quitWasPosted());
        EXPECT_EQ (storedAgreement(), juce::String (button) == "Agree");
    }
}

namespace
{
// Each test begins with a running program, an empty saved project and scripted alerts and file
// choosers. One temporary file is the program's own, the other is not.
class QuitTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
        start();
        alerts.emplace (*app->getEngine()); // in place of the program's own
        provideToEngine<FileChoosers> (choosers);
        // Lies in the program's own temporary folder, while othersFile lies directly in the
        // system's: ending the program must remove the first and leave the second.
        temporaryFile = UserFolders::getTemporaryFilesFolder().getChildFile ("firmware.hex");
        ASSERT_TRUE (temporaryFile.replaceWithText (":00000001FF"));
        // A name of its own: tests running at the same time each keep theirs.
        othersFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("other-program", ".tmp");
        ASSERT_TRUE (othersFile.replaceWithText ("not ours"));
    }

    void TearDown() override
    {
        // The scripted alerts were made on the engine, so they go before the base class ends it.
        // Resetting them again after a test has done so does nothing.
        alerts.reset();
        ApplicationTest::TearDown();
        othersFile.deleteFile();
    }

    // Leaves the project unsaved. The value also marks the project, so tests can tell later
    // whether it is still the open one or reached the file. A second call changes nothing, as the
    // property is then already true.
    void makeAnEdit() { app->getProjectTree().setProperty (IDs::PerformMode, true, nullptr); }

    // Optional because it needs the engine, which exists only after start(), and has to be
    // released before that engine goes.
    std::optional<ScriptedAlerts> alerts;
    ScriptedFileChoosers choosers;
    juce::File temporaryFile, othersFile;
};
} // namespace

TEST_F (QuitTest, ASavedProjectQuitsWithoutAQuestionAndOnlyTheProgramsOwnTemporaryFilesGo)
{
    ASSERT_TRUE (app->getProject().isSaved());
    app->systemRequestedQuit();

    EXPECT_TRUE (alerts->shown.empty());
    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitWasPosted));
    EXPECT_TRUE (temporaryFile.existsAsFile()); // until the program really ends

    // Released ahead of stop(), since it belongs to the engine that stop() ends.
    alerts.reset();
    stop();
    EXPECT_FALSE (temporaryFile.exists());
    EXPECT_FALSE (temporaryFile.getParentDirectory().exists());
    EXPECT_TRUE (othersFile.existsAsFile());
}

TEST_F (QuitTest, CancelAndACancelledSaveKeepTheProgramAndItsTemporaryFiles)
{
    makeAnEdit();
    choosers.answerWith = juce::File(); // the save dialog is cancelled

    for (auto answer : { "Cancel", "Save" })
    {
        // Both answers must leave the program running: "Cancel" directly, "Save" because the
        // project has no file yet and the dialog that asks for one is cancelled.
        SCOPED_TRACE (answer);
        alerts->shown.clear();
        app->systemRequestedQuit();
        app->systemRequestedQuit(); // asked again while the question is open: still one question

        ASSERT_EQ (alerts->shown.size(), 1u);
        const auto& question = alerts->shown[0];
        EXPECT_EQ (question.title, "Quit");
        EXPECT_EQ (question.message, "Save the current Project before exiting?");
        EXPECT_EQ (question.icon, AlertSpec::Icon::none);
        ASSERT_EQ (question.buttons.size(), 3u);
        EXPECT_EQ (question.buttons[0].text, "Save");
        // The results do not follow the order of the buttons: "Save" is 2, "Don't Save" 1 and
        // "Cancel" 0. An answer has to be read by its result, not its position.
        EXPECT_EQ (question.buttons[0].result, 2);
        EXPECT_EQ (question.buttons[1].text, "Don't Save");
        EXPECT_EQ (question.buttons[1].result, 1);
        EXPECT_EQ (question.buttons[2].text, "Cancel");
        EXPECT_EQ (question.buttons[2].result, 0);

        ASSERT_TRUE (alerts->answer (answer));
        testing_support::pumpMessages();
        EXPECT_FALSE (quitWasPosted());
        EXPECT_TRUE (temporaryFile.existsAsFile());
        EXPECT_FALSE (app->getProject().isSaved());
    }

    // Two questions were answered, but only "Save" went on to ask for a file.
    EXPECT_EQ (choosers.asked.size(), 1u);

    // "Don't Save" ends the run.
    app->systemRequestedQuit();
    ASSERT_TRUE (alerts->answer ("Don't Save"));
    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitWasPosted));
}

TEST_F (QuitTest, SaveWritesTheProjectToItsFileAndQuits)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("Show.korvel");
    // With a file already set, "Save" writes there without asking, so the list of dialogs stays
    // empty below.
    app->getProject().setFile (file);
    makeAnEdit();

    app->systemRequestedQuit();
    ASSERT_TRUE (alerts->answer ("Save"));

    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitWasPosted));
    EXPECT_TRUE (choosers.asked.empty());
    juce::ValueTree written;
    // Read back from the disk, which shows that the edit was written before the quit was posted.
    ASSERT_TRUE (loadValueTreeFromXmlFile (file, written));
    EXPECT_TRUE ((bool) written[IDs::PerformMode]);
}

TEST_F (QuitTest, WhatReachesTheProgramOnceItHasShutDownFindsItEndedAndDoesNothing)
{
    testing_support::TemporaryFolder folder;
    const auto other = folder.getChildFile ("Other.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (Project::createEmptyProjectTree(), other));
    // Unsaved work would make a quit or a load ask first, so a call that still acted after the
    // shutdown would leave a window to be counted.
    makeAnEdit();

    // The framework's end: the shutdown; the application object goes only a moment later.
    alerts.reset();
    // The alerts and the other provided services refer to the engine, so both are released before
    // shutdown() ends it.
    providedToEngine.clear();
    app->shutdown();
    // Set by hand, because shutdown() was called directly and not through the fixture's stop().
    initialised = false;
    EXPECT_EQ (KorvelApplication::getApp(), nullptr) << "a call posted earlier would find the program";

    // What may still come in that moment: a close button, a second start's file, a request from the system.
    app->systemRequestedQuit();
    app->anotherInstanceStarted (other.getFullPathName().quoted());
    app->terminationRequested();
    testing_support::pumpMessages();

    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0) << "something was asked after the end";
}

namespace
{
// Hands paths to the running program through anotherInstanceStarted(), as a second start does. The
// program begins with a project without GlobalMute, so opened() is false until one from
// writeProject() has replaced it.
class SecondStartTest : public QuitTest
{
protected:
    /** A project file whose root carries GlobalMute, so that the test sees when it was opened. */
    juce::File writeProject (const juce::String& name)
    {
        auto tree = Project::createEmptyProjectTree();
        tree.setProperty (IDs::GlobalMute, true, nullptr);
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (writeValueTreeToXmlFile (tree, file));
        return file;
    }

    bool opened() const { return (bool) app->getProjectTree()[IDs::GlobalMute]; }

    testing_support::TemporaryFolder folder;
};
} // namespace

TEST_F (SecondStartTest, AQuotedFullPathOfAProjectOpensItAndAnythingElseIsIgnored)
{
    const auto project = writeProject ("Show.korvel");
    const auto upperCase = writeProject ("Older.KRV");
    // A copy of a valid project, so its extension is the only reason left to ignore it.
    const auto text = folder.getChildFile ("Show.txt");
    ASSERT_TRUE (project.copyFileTo (text));

    for (auto ignored : { text.getFullPathName().quoted(), juce::String ("Show.korvel"), juce::String(),
                          juce::String ("\"\""), project.getFileName().quoted() })
    {
        // The cases are a wrong extension, a bare name, an empty command line, empty quotes and a
        // quoted bare name. None may open anything or raise an alert.
        app->anotherInstanceStarted (ignored);
        waitForFileWork();
        EXPECT_FALSE (opened()) << ignored;
    }

    EXPECT_TRUE (alerts->shown.empty());
    // A SafePointer becomes null when its window is deleted. A plain pointer could compare equal
    // if the new window were given the same address.
    juce::Component::SafePointer<KorvelWindow> windowBefore (app->getMainWindow());

    app->anotherInstanceStarted (project.getFullPathName().quoted());
    waitForFileWork();
    EXPECT_TRUE (opened());
    EXPECT_EQ (windowBefore, nullptr); // the project came in a new window
    EXPECT_EQ (app->getProject().getFile(), project);
    EXPECT_EQ (app->getMainWindow()->getName(), "[Show.korvel]");
    EXPECT_TRUE (alerts->shown.empty()); // nothing unsaved: nothing asked

    // An empty project makes opened() false again, and marking it as saved keeps the next load
    // from asking. The path that follows is unquoted and has the other extension, in capitals.
    app->loadProject (Project::createEmptyProjectTree());
    app->getProject().setSaved (true);
    app->anotherInstanceStarted (upperCase.getFullPathName());
    waitForFileWork();
    EXPECT_TRUE (opened());
    EXPECT_EQ (app->getProject().getFile(), upperCase);
}

TEST_F (SecondStartTest, UnsavedWorkIsOfferedForSavingBeforeTheHandedOverProjectReplacesIt)
{
    const auto project = writeProject ("Show.korvel");
    makeAnEdit();

    app->anotherInstanceStarted (project.getFullPathName().quoted());
    waitForFileWork();
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Load Project");
    ASSERT_TRUE (alerts->answer ("Cancel"));
    testing_support::pumpMessages();
    EXPECT_FALSE (opened());
    // The edit is still there, so the cancelled load left the running project as it was.
    EXPECT_TRUE ((bool) app->getProjectTree()[IDs::PerformMode]);

    // The same file once more: a cancelled load must not stand in the way of a later one.
    app->anotherInstanceStarted (project.getFullPathName().quoted());
    waitForFileWork();
    ASSERT_TRUE (alerts->answer ("Don't Save"));
    waitForFileWork();
    EXPECT_TRUE (opened());
}

TEST_F (SecondStartTest, AnUnreadableProjectSaysSoAndLeavesTheRunningOneAlone)
{
    const auto broken = folder.getChildFile ("Broken.korvel");
    // GlobalMute stands in the part before the break, so opened() would give true if a half-read
    // project were put in place.
    ASSERT_TRUE (broken.replaceWithText ("<KORVEL version=\"2.0.5\" GlobalMute=\"1\"><DEVICEMANGER"));
    auto* windowBefore = app->getMainWindow();

    app->anotherInstanceStarted (broken.getFullPathName().quoted());
    waitForFileWork();

    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Project Load Error");
    EXPECT_EQ (app->getMainWindow(), windowBefore);
    EXPECT_FALSE (opened());
    EXPECT_FALSE (app->getProject().hasFile());
}

TEST_F (SecondStartTest, WhatCannotBeOpenedSaysWhyAndTheRunningProjectStays)
{
    // With unsaved work, an offer to save would show as an extra alert in the counts below.
    makeAnEdit();
    const auto folderNamedAsAProject = folder.getChildFile ("Folder.korvel");
    ASSERT_TRUE (folderNamedAsAProject.createDirectory());
    const auto preset = folder.getChildFile ("Preset.korvel");
    // Well-formed XML, so only the name of its root element tells that it is no project.
    ASSERT_TRUE (preset.replaceWithText ("<PRESET name=\"Swell Chords\"/>\n"));

    // A path that never ends: the open of a named pipe waited for a writer for good, and a link to /dev/zero was
    // read until memory ran out.
    const auto pipe = folder.getChildFile ("Pipe.korvel");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto endless = folder.getChildFile ("Endless.korvel");
    // The object is the link's target and the argument is the link to create; true lets it replace
    // an existing one.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (endless, true));

    // Nothing there to open: said at once, and the running project is not even offered for saving.
    const std::tuple<juce::File, juce::String, juce::String> missing[] = {
        { folder.getChildFile ("Gone.korvel"), "Project Not Found", "there is no file at that path" },
        { folder.getChildFile ("Gone/Show.korvel"), "Project Not Found", "there is no file at that path" },
        { folderNamedAsAProject, "Project Load Error", "it is a folder, not a file" },
        { pipe, "Project Load Error", "it is not a regular file (a named pipe)" },
        { endless, "Project Load Error", "it is not a regular file (a device)" },
    };

    for (const auto& [file, title, why] : missing)
    {
        // Cleared for each case, so that a count of 1 means this file's message alone, without an
        // offer to save.
        alerts->shown.clear();
        app->anotherInstanceStarted (file.getFullPathName().quoted());
        waitForFileWork();
        ASSERT_EQ (alerts->shown.size(), 1u) << file.getFullPathName();
        EXPECT_EQ (alerts->shown[0].title, title);
        EXPECT_EQ (alerts->shown[0].message, "Korvel could not open \"" + file.getFullPathName() + "\": " + why + ".");
        // Closed before the next path is handed over, so that no case begins with an alert still
        // open.
        ASSERT_TRUE (alerts->answer ("OK"));
    }

    // Another kind of file under a project's name would have opened as an empty project without a word.
    alerts->shown.clear();
    app->anotherInstanceStarted (preset.getFullPathName());
    waitForFileWork();
    ASSERT_EQ (alerts->shown.size(), 1u);
    EXPECT_EQ (alerts->shown[0].title, "Project Load Error");
    EXPECT_EQ (alerts->shown[0].message,
               "Korvel could not open \"" + preset.getFullPathName() + "\": it is not a Korvel project.");

    EXPECT_TRUE ((bool) app->getProjectTree()[IDs::PerformMode]);
    EXPECT_FALSE (app->getProject().hasFile());
}

// A name the framework cannot reach is read through its bytes; what the file holds is read as any other file's is.
TEST_F (SecondStartTest, AProjectNamedByBytesThatAreNoTextSaysSoWhenSomeOfItsOwnBytesAreNotText)
{
    // The byte e9 is "é" in Latin-1. In UTF-8 it would begin a three-byte character, but a full
    // stop follows, so the name is no valid UTF-8 and is kept in a std::string.
    const auto path = folder.get().getFullPathName().toStdString() + "/caf\xe9.korvel";
    {
        // A standard stream takes the path as plain bytes, which a juce::String could not carry
        // unchanged. The inner block closes the file before the program reads it.
        std::ofstream out (path, std::ios::binary);
        out << "<KORVEL version=\"2.0.5\" GlobalMute=\"1\" PerformMode=\"0\" Notes=\"Sc\xe8ne\"/>\n";
    }

    // Handed over as a later start hands it.
    app->anotherInstanceStarted (CommandLineProject::joinArguments (
        CommandLineProject::resolveArguments ({ "caf\xe9.korvel" }, folder.get().getFullPathName().toStdString())));
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            return std::any_of (alerts->shown.begin(), alerts->shown.end(),
                                [] (const AlertSpec& a) { return a.title == "File Not Read Whole"; });
        }));

    EXPECT_TRUE (opened());
    // Cannot come out as end(): the wait above has just found an alert with this title.
    const auto notice = std::find_if (alerts->shown.begin(), alerts->shown.end(),
                                      [] (const AlertSpec& a) { return a.title == "File Not Read Whole"; });
    EXPECT_TRUE (notice->message.contains ("/caf")) << notice->message;
    // One byte of the contents, the e8 in Notes, is not UTF-8. The byte in the file's name is not
    // part of this count.
    EXPECT_TRUE (notice->message.contains ("(1 byte")) << notice->message;
    EXPECT_TRUE (std::any_of (alerts->shown.begin(), alerts->shown.end(),
                              [] (const AlertSpec& a) { return a.title == "Project Name Not UTF-8"; }));

    // Saves go beside it, under its name in UTF-8; once a file of that name is there, to a file the user chooses.
    const auto besideIt = folder.getChildFile (juce::CharPointer_UTF8 ("caf\xc3\xa9.korvel"));
    EXPECT_EQ (app->getProject().getFile(), besideIt);
    ASSERT_TRUE (besideIt.replaceWithText ("<KORVEL version=\"2.0.5\"/>\n"));
    alerts->answerWith = 1; // "Don't Save": the project opened above goes
    app->anotherInstanceStarted (CommandLineProject::joinArguments ({ path }));
    waitForFileWork();
    // Back to answering by hand, so that no later question is settled unseen.
    alerts->answerWith.reset();
    EXPECT_TRUE (opened());
    EXPECT_FALSE (app->getProject().hasFile());
}

TEST_F (SecondStartTest, ANewerProjectAsksFirstAndCancelQuitsWithoutTouchingTheFile)
{
    auto tree = Project::createEmptyProjectTree();
    // Compared with the running 2.0.5, version 2.1 is newer, which is what raises the question.
    tree.setProperty (IDs::version, "2.1", nullptr);
    const auto file = folder.getChildFile ("Future.korvel");
    ASSERT_TRUE (writeValueTreeToXmlFile (tree, file));
    const auto bytes = file.loadFileAsString();

    app->anotherInstanceStarted (file.getFullPathName());
    waitForFileWork();
    ASSERT_EQ (alerts->shown.size(), 1u);
    const auto& question = alerts->shown[0];
    EXPECT_EQ (question.title, "Project Version Conflict");
    EXPECT_EQ (question.message,
               "This project has been saved in a newer version of Korvel (2.1) than the version you are using "
               "(2.0.5). Doing this could damage the project file in unpredictable ways and is strongly "
               "discouraged! Are you sure you want to proceed?");
    ASSERT_EQ (question.buttons.size(), 2u);
    EXPECT_EQ (question.buttons[0].text, "OK");
    EXPECT_EQ (question.buttons[1].text, "Cancel");

    // The project opens meanwhile, stamped with the running version.
    EXPECT_EQ (app->getProjectTree()[IDs::version].toString(), "2.0.5");
    // The project is already open at this point, so "Cancel" cannot merely decline the load; it
    // ends the program.
    ASSERT_TRUE (alerts->answer ("Cancel"));
    EXPECT_TRUE (testing_support::runMessageLoopUntil (quitWasPosted));
    // The new version stamp was set on the tree in memory; the file must still say 2.1, byte for
    // byte.
    EXPECT_EQ (file.loadFileAsString(), bytes);
}
