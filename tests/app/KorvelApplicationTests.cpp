#include "app/ApplicationTest.h"
#include "core/Clock.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "support/ComponentImages.h"
#include "support/FakeMidiInputPorts.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MessageLoop.h"
#include "support/RecordingCrashReportingClient.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/TemporaryUserFolders.h"
#include "ui/look/ThemeColours.h"

#include <gtest/gtest.h>

#include <atomic>
#include <typeinfo>

namespace
{
/** The system's clock, noting which kind of timer was started, in order; the framework still runs the timers. */
class TimerStartRecorder final : public Clock
{
public:
    juce::uint32 getMillisecondCounter() const override { return system.getMillisecondCounter(); }
    double getMillisecondCounterHiRes() const override { return system.getMillisecondCounterHiRes(); }
    juce::int64 currentTimeMillis() const override { return system.currentTimeMillis(); }

    std::function<void (const std::type_info&)> onStart;

private:
    bool scheduleTimer (ClockTimer& timer, int) override
    {
        if (onStart)
            onStart (typeid (timer));

        return false;
    }

    SystemClock system;
};

/** Whether nothing listens on the UDP port yet. */
bool isPortFree (int port)
{
    juce::DatagramSocket probe;
    return probe.bindToPort (port);
}

/** Probes the theme switch: counts layouts and repaints, and notes a colour fetched again on a change. */
struct ThemeProbe final : public juce::Component
{
    ThemeProbe() { setSize (200, 100); }

    void resized() override { ++layouts; }
    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (background);
    }
    void lookAndFeelChanged() override { background = getThemedColour (27, 33); }

    juce::Colour background;
    int layouts = 0, paints = 0;
};

class KorvelApplicationTest : public ApplicationTest
{
};
} // namespace

TEST_F (KorvelApplicationTest, MembersAreBuiltInOrderWithCrashReportingStartedBeforeAnyWindow)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentGiven }, { IDs::AgreedToEULA, true } });

    // What existed when each of the doubles was first reached.
    std::vector<std::string> order;
    bool settingsAtCrashStart = false, ownLookAndFeelAtCrashStart = true, projectAtCrashStart = true;
    int windowsAtCrashStart = -1;
    bool oscFreeAtMidiTimer = false, oscFreeAtAutoSaverTimer = true, projectAtMidiTimer = false;

    // The program being made, as its parts reach it while it is still being constructed.
    const auto programsEngine = []() -> Engine*
    {
        auto* program = KorvelApplication::getApp();
        return program != nullptr ? program->getEngine() : nullptr;
    };

    crashClient.onInit = [&]
    {
        order.push_back ("crash reporting");
        settingsAtCrashStart =
            programsEngine() != nullptr && programsEngine()->findProvided<ApplicationSettings>() != nullptr;
        ownLookAndFeelAtCrashStart =
            dynamic_cast<KorvelLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()) != nullptr;
        projectAtCrashStart = programsEngine() != nullptr && Project::findIn (*programsEngine()) != nullptr;
        windowsAtCrashStart = juce::Desktop::getInstance().getNumComponents();
    };

    TimerStartRecorder timers;
    engineOptions.clock = &timers;
    timers.onStart = [&] (const std::type_info& type)
    {
        if (type == typeid (KorvelMidiControl))
        {
            order.push_back ("midi control");
            oscFreeAtMidiTimer = isPortFree (oscPort);
            projectAtMidiTimer = programsEngine() != nullptr && Project::findIn (*programsEngine()) != nullptr;
        }
        else if (type == typeid (AutoSaver))
        {
            order.push_back ("auto-saver");
            oscFreeAtAutoSaverTimer = isPortFree (oscPort);
        }
    };

    auto& application = construct();
    timers.onStart = nullptr;

    EXPECT_EQ (order, (std::vector<std::string> { "crash reporting", "midi control", "auto-saver" }));
    EXPECT_TRUE (settingsAtCrashStart);
    EXPECT_FALSE (ownLookAndFeelAtCrashStart); // installed only once every member exists
    EXPECT_FALSE (projectAtCrashStart);
    EXPECT_EQ (windowsAtCrashStart, 0);
    EXPECT_TRUE (projectAtMidiTimer);
    EXPECT_TRUE (oscFreeAtMidiTimer);       // the OSC control comes after the MIDI one
    EXPECT_FALSE (oscFreeAtAutoSaverTimer); // and before the auto-saver
    EXPECT_EQ (application.getOscControl()->getBoundPort(), oscPort);

    // The client was configured in the client's own order.
    EXPECT_EQ (crashClient.names(), (std::vector<std::string> { "newOptions", "setEndpoint", "setDatabasePath",
                                                                "setHandlerPath", "setRelease", "setDebug", "init" }));
    EXPECT_EQ (crashClient.argumentOf ("setRelease"), "Korvel-linux@2.0.5 (336)");
    EXPECT_EQ (crashClient.argumentOf ("setDatabasePath"),
               folders.getRoot().getChildFile ("Korvel/Crash Logs").getFullPathName().toStdString());
    EXPECT_EQ (crashClient.argumentOf ("setDebug"), "0");
    EXPECT_TRUE (juce::String (crashClient.argumentOf ("setEndpoint"))
                     .matchesWildcard ("https://????????????????????????????????@*/*", false));
    EXPECT_TRUE (application.getCrashReporter().isStarted());

    // After construction: the look-and-feel is the default, nothing newer is known, no window yet.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &application.getLookAndFeel());
    EXPECT_FALSE ((bool) application.getNewVersionAvailable().getValue());
    EXPECT_EQ (application.getMainWindow(), nullptr);
    EXPECT_EQ (KorvelApplication::getApp(), &application);
    EXPECT_EQ (application.getApplicationName(), "Korvel");
    EXPECT_EQ (application.getApplicationVersion(), "2.0.5");
    // The framework's guard is off: the program keeps one copy per user with a lock of its own (Main.cpp).
    EXPECT_TRUE (application.moreThanOneInstanceAllowed());
    EXPECT_FALSE (application.backButtonPressed());

    const auto& root = application.getProjectTree();
    EXPECT_EQ (root.getType(), IDs::KORVEL);
    EXPECT_EQ (root[IDs::version].toString(), "2.0.5");

    // With consent given no question comes at start-up; the client is closed once, at the end.
    start();
    EXPECT_EQ (openQuestion(), nullptr);
    EXPECT_EQ (crashClient.count ("init"), 1);
    stop();
    EXPECT_EQ (crashClient.count ("close"), 1);
    EXPECT_EQ (KorvelApplication::getApp(), nullptr);
}

TEST_F (KorvelApplicationTest, CrashReportingFollowsTheStoredConsentAndTheAnswerToTheQuestion)
{
    struct Case
    {
        const char* name;
        int storedConsent;
        const char* answer; // the button clicked when the question comes, or nullptr when none may come
        int initsAfterConstruction, initsAfterStart, consentAfterStart, closes;
    };

    for (auto c : {
             Case { "agreed earlier", 2, nullptr, 1, 1, 2, 1 },
             Case { "declined earlier", 1, nullptr, 0, 0, 1, 0 },
             Case { "agrees now", 0, "Yes, OK", 0, 1, 2, 1 },
             Case { "declines now", 0, "No Thanks", 0, 0, 1, 0 },
         })
    {
        SCOPED_TRACE (c.name);
        crashClient.calls.clear();
        // The version-check question, which follows this one at a first start, was answered before.
        storeSettings ({ { IDs::ConsentToCrashReports, c.storedConsent }, { IDs::ConsentToVersionCheck, 1 } });

        construct();
        EXPECT_EQ (crashClient.count ("init"), c.initsAfterConstruction);
        start();

        auto* question = openQuestion();

        if (c.answer == nullptr)
        {
            EXPECT_EQ (question, nullptr);
        }
        else
        {
            // Asked once the main window and the virtual MIDI port exist.
            ASSERT_NE (question, nullptr);
            EXPECT_NE (app->getMainWindow(), nullptr);
            EXPECT_TRUE (virtualMidi.hasOpenPort());
            EXPECT_EQ (question->getName(), "Allow Crash Reporting?");
            EXPECT_EQ (crashClient.count ("init"), 0);

            // It asks for what this computer does with a crash: keep the report in the program's folder, send none.
            const auto message = question->getDescription(); // the title and the message, as a screen reader has them
            EXPECT_TRUE (message.contains ("keep crash reports on this computer")) << message;
            EXPECT_TRUE (message.contains (CrashReporter::getDatabaseFolder().getFullPathName())) << message;
            EXPECT_TRUE (message.contains ("Crash Logs")) << message;
            EXPECT_FALSE (message.contains ("send crash reports")) << message;

            auto* button = testing_support::findChild<juce::TextButton> (*question, c.answer);
            ASSERT_NE (button, nullptr);
            button->triggerClick();
            testing_support::pumpMessages();
            EXPECT_EQ (openQuestion(), nullptr);
        }

        EXPECT_EQ (crashClient.count ("init"), c.initsAfterStart);

        // Never asked twice, never started twice.
        app->askCrashReportConsent();
        app->getCrashReporter().initialise();
        EXPECT_EQ (openQuestion(), nullptr);
        EXPECT_EQ (crashClient.count ("init"), c.initsAfterStart);

        stop();
        EXPECT_EQ (crashClient.count ("close"), c.closes);
        EXPECT_EQ (storedConsent(), c.consentAfterStart);

        if (c.storedConsent == 1)
        {
            EXPECT_TRUE (crashClient.calls.empty());
        }
    }
}

TEST_F (KorvelApplicationTest, AFailedStartOfTheClientIsNotTakenForRunning)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentGiven } });
    crashClient.initResult = 1;

    testing::internal::CaptureStderr();
    construct();
    const auto report = testing::internal::GetCapturedStderr();

    EXPECT_FALSE (app->getCrashReporter().isStarted());
    EXPECT_NE (report.find ("crash reporting could not be started"), std::string::npos) << report;

    stop();
    EXPECT_EQ (crashClient.count ("init"), 1);
    EXPECT_EQ (crashClient.count ("close"), 0);
}

TEST_F (KorvelApplicationTest, DisplayScaleIsStoredAndSetsTheWindowsMinimumSize)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
    auto& application = start();
    auto* window = application.getMainWindow();
    ASSERT_NE (window, nullptr);

    struct Case
    {
        float scale;
        const char* stored;
        int minimumWidth, minimumHeight;
    };

    for (auto c : { Case { 1.3f, "1.3", 953, 569 }, Case { 0.7f, "0.7", 1771, 1057 }, Case { 1.0f, "1.0", 1240, 740 } })
    {
        application.setDisplayScale (c.scale);

        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), c.scale);
        EXPECT_EQ (application.getSettings().getText (IDs::UserInterfaceScale), c.stored);
        EXPECT_EQ (application.getSettings().getPropertiesFile().getDoubleValue (IDs::UserInterfaceScale.toString()),
                   juce::String (c.stored).getDoubleValue());
        ASSERT_NE (window->getConstrainer(), nullptr);
        EXPECT_EQ (window->getConstrainer()->getMinimumWidth(), c.minimumWidth) << c.stored;
        EXPECT_EQ (window->getConstrainer()->getMinimumHeight(), c.minimumHeight) << c.stored;
    }

    // A stored scale is applied by the next start, before any window.
    stop();
    storeSettings ({ { IDs::UserInterfaceScale, 1.3 } });
    construct();
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.3f);

    // One the menu does not offer, or no number, starts at normal size and is stored so; the rest stays as it was.
    for (auto stored : { "32", "16", "nan", "0", "-2", "1e30" })
    {
        stop();
        storeSettings ({ { IDs::UserInterfaceScale, stored }, { IDs::SceneNotesFontSize, 18 } });
        construct();
        EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f) << stored;
        EXPECT_EQ (app->getSettings().getText (IDs::UserInterfaceScale), "1.0") << stored;
        EXPECT_EQ (app->getSettings().getText (IDs::SceneNotesFontSize), "18") << stored;
    }
}

TEST_F (KorvelApplicationTest, ToggleThemeRecoloursAndRepaintsEveryWindowWithoutANewLayout)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
    auto& application = start();
    ASSERT_EQ (getThemeIndex(), 0);

    ThemeProbe probe;
    application.getMainWindow()->setContentNonOwned (&probe, false);
    testing_support::runMessageLoopUntil ([&] { return probe.paints > 0; });
    const auto dark = getThemedColour (27, 33);
    const auto layoutsBefore = probe.layouts;
    const auto paintsBefore = probe.paints;

    application.toggleTheme();
    EXPECT_EQ (probe.layouts, layoutsBefore); // the switch itself lays nothing out

    EXPECT_EQ (getThemeIndex(), 1);
    EXPECT_EQ (application.getSettings().getPropertiesFile().getIntValue (IDs::UITheme.toString()), 1);
    EXPECT_EQ (probe.background, getThemedColour (27, 33));
    EXPECT_NE (probe.background, dark);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return probe.paints > paintsBefore; }));

    application.toggleTheme();
    EXPECT_EQ (getThemeIndex(), 0);
    EXPECT_EQ (application.getSettings().getPropertiesFile().getIntValue (IDs::UITheme.toString()), 0);
    EXPECT_EQ (probe.background, dark);

    application.getMainWindow()->clearContentComponent();
}

TEST_F (KorvelApplicationTest, GlobalMuteOfTheProjectRootSetsTheEnginesMirror)
{
    storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
    auto& application = start();
    auto& root = application.getProjectTree();
    ASSERT_NE (application.getEngine(), nullptr);
    auto& flags = application.getEngine()->getFlags(); // the running program's engine
    ASSERT_FALSE (flags.globalMute.load());

    // Set on the device thread: read once what was posted before has run there.
    const auto mirrored = [&]
    {
        std::atomic<bool> reached { false };
        application.getEngine()->devices().callOnDeviceThread ([&] { reached = true; });
        EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return reached.load(); }));
        return flags.globalMute.load();
    };

    root.setProperty (IDs::GlobalMute, true, nullptr);
    EXPECT_TRUE (mirrored());

    // The same name elsewhere in the tree is not the project's mute.
    root.getChildWithName (IDs::ARRANGEMENTMANAGER).setProperty (IDs::GlobalMute, false, nullptr);
    EXPECT_TRUE (mirrored());

    root.setProperty (IDs::GlobalMute, false, nullptr);
    EXPECT_FALSE (mirrored());

    application.setMainWindowTitle ("[Show.korvel] *");
    EXPECT_EQ (application.getMainWindow()->getName(), "[Show.korvel] *");
}

TEST_F (KorvelApplicationTest, ShutdownRunsWhatTheDeviceThreadHasQueuedBeforeTheQuit)
{
    ManualClock clock; // the wait for the device thread does not run out meanwhile
    engineOptions.clock = &clock;
    engineOptions.runsDeviceThread = false;
    auto& application = construct();
    auto& devices = engine().devices();
    auto* messages = juce::MessageManager::getInstance();
    ASSERT_FALSE (messages->hasStopMessageBeenSent());

    bool queuedTaskRan = false, quitPostedBeforeTask = false;
    devices.callOnDeviceThread (
        [&]
        {
            queuedTaskRan = true;
            quitPostedBeforeTask = messages->hasStopMessageBeenSent();
        });

    application.initiateShutdown();
    testing_support::pumpMessages();
    EXPECT_FALSE (messages->hasStopMessageBeenSent()); // the quit waits behind the device thread's queue

    while (devices.getNumQueuedTasks() > 0)
        devices.runOnePass();

    testing_support::pumpMessages();
    EXPECT_TRUE (queuedTaskRan);
    EXPECT_FALSE (quitPostedBeforeTask);
    EXPECT_TRUE (messages->hasStopMessageBeenSent());

    stop();
}

// A device thread kept busy for ever must not keep the program from ending: Quit and SIGTERM end it all the same.
TEST_F (KorvelApplicationTest, AQuitTheDeviceThreadDoesNotGetToEndsTheRunAfterAShortWait)
{
    ManualClock clock;
    engineOptions.clock = &clock;
    engineOptions.runsDeviceThread = false; // never stepped: it never gets to the quit
    auto& application = construct();
    auto* messages = juce::MessageManager::getInstance();
    ASSERT_FALSE (messages->hasStopMessageBeenSent());

    bool queuedTaskRan = false;
    engine().find<DeviceManager>()->callOnDeviceThread ([&] { queuedTaskRan = true; });
    application.initiateShutdown();

    clock.advance (KorvelApplication::quitWaitMs - 1);
    testing_support::pumpMessages();
    EXPECT_FALSE (messages->hasStopMessageBeenSent());

    clock.advance (1);
    testing_support::pumpMessages();
    EXPECT_TRUE (messages->hasStopMessageBeenSent());

    // The engine's end still runs what was queued before the quit.
    stop();
    EXPECT_TRUE (queuedTaskRan);
}
