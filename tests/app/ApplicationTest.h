#pragma once

#include "core/UnsavedWork.h"

#include "app/KorvelApplication.h"
#include "app/KorvelComponent.h"
#include "core/ModelIDs.h"
#include "support/ComponentImages.h"
#include "support/FakeMidiInputPorts.h"
#include "support/FakeMidiOutputPorts.h"
#include "support/MessageLoop.h"
#include "support/RecordingCrashReportingClient.h"
#include "support/RecordingVirtualMidiDriver.h"
#include "support/TemporaryUserFolders.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>

#include <vector>

inline int findFreePort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0);
    return probe.getBoundPort();
}

/** Runs the application object as the framework would, with its outside world replaced by doubles. */
class ApplicationTest : public ::testing::Test
{
protected:
    // The licence was agreed to in an earlier run, unless a test stores otherwise.
    ApplicationTest()
    {
        storeSettings ({ { IDs::AgreedToEULA, true } });
        engineOptions.unsavedWork = &unsavedWork;
        platformSeams.set<CrashReportingClient> (&crashClient)
            .set<VirtualMidiDriver> (&virtualMidi)
            .set<MidiInputPorts> (&midiInputs)
            .set<MidiOutputPorts> (&midiOutputs);
    }

    void TearDown() override
    {
        stop();
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    /** Stores settings as an earlier run of the program would have left them. */
    void storeSettings (std::initializer_list<std::pair<juce::Identifier, juce::var>> values)
    {
        ApplicationSettings earlier { Clock::system() };

        for (auto& [key, value] : values)
            earlier.setValue (key, value);
    }

    int storedConsent() const
    {
        ApplicationSettings now { Clock::system() };
        return now.getPropertiesFile().getIntValue (IDs::ConsentToCrashReports.toString());
    }

    /** The running program's engine. */
    KorvelEngine& engine() { return *app->getEngine(); }

    /** Provides the object (a fixture's member) to the program's engine until the program stops. */
    template <typename Interface>
    void provideToEngine (Interface& object)
    {
        providedToEngine.push_back (engine().provide<Interface> (object));
    }

    KorvelApplication& construct()
    {
        app = std::make_unique<KorvelApplication> (oscPort, engineOptions, platformSeams, midiDoubles);

        if (makesTestDevices)
            TestDevice::registerKind (engine().devices());

        return *app;
    }

    /** Starts the program as the framework does, with the command line it was started with. */
    KorvelApplication& start (const juce::String& commandLine = {})
    {
        if (app == nullptr)
            construct();

        app->initialise (commandLine);
        initialised = true;
        testing_support::pumpMessages();

        // A project on the command line is read off the message thread, and opens once read.
        if (commandLine.isNotEmpty())
            waitForFileWork();

        return *app;
    }

    /**
        Waits for the file work underway off the message thread (saves,
        auto-saves, reads of files asked for, the settings' writes) to end,
        and for their answers.
    */
    void waitForFileWork()
    {
        const auto idle = [this] { return ! unsavedWork.isAnyWriteUnderway() && ! unsavedWork.getFileWork().isBusy(); };

        // An answer may start more work (a file looked at, then read).
        do
        {
            // The settings are written by a worker of their own.
            if (app != nullptr)
                app->getSettings().waitForWrites (30000);

            ASSERT_TRUE (testing_support::runMessageLoopUntil (idle, 30000));
            testing_support::pumpMessages();
        } while (! idle());
    }

    /** Shuts the application down and deletes it, as the framework does at the end of the run. */
    void stop()
    {
        providedToEngine.clear();

        if (app != nullptr && initialised)
            app->shutdown();

        app = nullptr;
        initialised = false;
        testing_support::pumpMessages();
    }

    /** Starts the program as after an earlier run that settled the crash-report question; its main component. */
    KorvelComponent* startShowingMainComponent()
    {
        storeSettings ({ { IDs::ConsentToCrashReports, CrashReporter::consentDeclined } });
        start();
        auto* window = app->getMainWindow();
        return window != nullptr ? window->getMainComponent() : nullptr;
    }

    /** Invokes a command as the menu or a shortcut would, with the main component as its target. */
    bool invoke (juce::CommandID command)
    {
        auto& commands = app->getCommandManager();
        commands.setFirstCommandTarget (app->getMainWindow()->getMainComponent());
        const bool done = commands.invokeDirectly (command, false);
        commands.setFirstCommandTarget (nullptr);
        return done;
    }

    juce::AlertWindow* openQuestion()
    {
        return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    }

    std::vector<EngineRegistration> providedToEngine; // released as the program stops, before its engine goes
    TemporaryUserFolders folders;
    RecordingCrashReportingClient crashClient;
    RecordingVirtualMidiDriver virtualMidi;
    FakeMidiInputPorts midiInputs;
    FakeMidiOutputPorts midiOutputs;
    const int oscPort = findFreePort();

    // What keeps the program's unsaved work, as the program's own does: it outlives the application.
    UnsavedWork unsavedWork;

    /** What the application's engine is made with: the doubles above, and what a test sets before it is made. */
    Engine::Options engineOptions;
    PlatformSeams platformSeams;
    KorvelApplication::MidiDoubles midiDoubles;

    std::unique_ptr<KorvelApplication> app;
    bool initialised = false;

    /** Whether the application's engine makes the test device kind besides its own. Set before it is made. */
    bool makesTestDevices = false;
};
