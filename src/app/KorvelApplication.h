#pragma once

#include "app/CrashReporter.h"
#include "app/EngineBinding.h"
#include "app/KorvelWindow.h"
#include "app/StrandedWindowEvents.h"
#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/LiveTallyReporter.h"
#include "core/ProjectOpener.h"
#include "engine/KorvelEngine.h"
#include "model/AutoSaver.h"
#include "model/Project.h"
#include "outputs/KorvelMidiControl.h"
#include "outputs/KorvelOscControl.h"
#include "platform/CrashReportingClient.h"
#include "platform/DatagramMidiInputPorts.h"
#include "platform/DatagramVirtualMidiDriver.h"
#include "platform/JobThread.h"
#include "platform/TerminationRequests.h"
#include "service/firmware/OndoGloveFirmwareUpdater.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "ui/FileChoosers.h"
#include "ui/NoticeWindow.h"
#include "ui/UserInterface.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/BatteryReportSaver.h"
#include "ui/devices/GloveTypeDialog.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/look/KorvelLookAndFeel.h"
#include "ui/presets/AttachmentUnpackProgressWindow.h"
#include "ui/presets/PresetFileSaveDialog.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <optional>
#include <vector>

class InstanceLock;

/**
    The application object: the one object the framework makes at process
    start and deletes at the end. It owns the engine and the user interface's
    shared services, the look-and-feel, the settings with
    the recent files, crash reporting, the command manager, the remote
    controls, the open project with its auto-saver and the main window; it
    switches the theme and the display scale. Everything else reaches it
    through getApp(). Message thread.

    Nothing the engine's services reach outlives the engine: the shutdown
    closes every window and file chooser first, with the devices and pages
    they hold, then lets go of what else holds the engine, then the engine.
    The windows and tiles may therefore keep plain references to it.
*/
struct OutsideFileRead;

class KorvelApplication : public juce::JUCEApplication,
                          private ProjectOpener
{
public:
    /**
        The doubles of the MIDI port and inputs that a test of the whole
        program asks for in the program's environment
        (KORVEL_VIRTUAL_MIDI_DOUBLE, KORVEL_MIDI_INPUT_DOUBLE): UDP ports on
        this machine, each made in place of the system's.
    */
    struct MidiDoubles
    {
        std::optional<std::uint16_t> portDouble, inputDouble;

        /** As the environment asks for them. */
        static MidiDoubles fromEnvironment();
    };

    /**
        The program as it starts: builds the members in order and applies the
        stored scale and theme; the OSC remote control listens on the port,
        and the engine is made with these options. The doubles and simulated
        peers a test of the whole program names in its environment are read
        here, and only here.
    */
    explicit KorvelApplication (int oscControlPort = KorvelOscControl::defaultPort, Engine::Options engineOptions = {});

    /**
        As above, with the engine made with these options and platform seams
        (a test's ports, clock and doubles) and these MIDI doubles, whatever
        the environment holds.
    */
    KorvelApplication (int oscControlPort, Engine::Options engineOptions, const PlatformSeams& platformSeams,
                       const MidiDoubles& midiDoubles = {});
    ~KorvelApplication() override;

    /**
        The running application object: nullptr when there is none, and from
        the start of its shutdown on, so that a call posted earlier and run
        late finds no program to act on.
    */
    static KorvelApplication* getApp() noexcept;

    /** The engine the program runs on; nullptr once the shutdown has taken it down. */
    KorvelEngine* getEngine() noexcept { return engine.get(); }

    const juce::String getApplicationName() override { return "Korvel"; }
    const juce::String getApplicationVersion() override;

    /**
        True for the framework, whose guard is a lock that all users of the
        computer share: the program keeps to one copy per user with its own
        lock, taken before the framework starts (see useInstanceLock).
    */
    bool moreThanOneInstanceAllowed() override { return true; }

    /**
        The lock the program took at its start: from the end of start-up on,
        the command lines that later starts hand over to it reach
        anotherInstanceStarted. nullptr when there is none.
    */
    static void useInstanceLock (InstanceLock* lock) noexcept;

    /**
        Bounds the program's end: endBoundMs after the system's first request
        to end, or after the program decided to end (initiateShutdown, after
        Quit), whichever came first, endNow is called on a thread of its own,
        whatever the message thread is doing then, once no glove's firmware is
        being written and no small file (TerminationRequests::HoldOff, a
        bounded while); the taking down of a large project's windows and model
        is then cut short. endNow keeps the unsaved work (UnsavedWork::finish,
        endWritesMs at most for a disk that stalls). Only the program itself sets it, before the
        framework starts.
    */
    static void useEndBound (void (*endNow)());

    /** How long the end may take before the bound ends the program: the request to end is to be met within 2 s. */
    static constexpr int endBoundMs = 1000;

    /**
        How long after the request the end waits at most for the unsaved work
        being written (and any save or auto-save underway): a disk that never
        answers does not hold the program past it.
    */
    static constexpr int endWritesMs = 10000;

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    /**
        A second start hands over its command line: the project file it names
        (CommandLineProject::pathOf) opens here (openNamedProject).
    */
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    /** The main component, for commands asked for where no window of its own takes them (a key in a notice). */
    juce::ApplicationCommandTarget* getNextCommandTarget() override;

    /**
        Shows the licence agreement in a modal window for as long as it has not
        been agreed to. Returns false when the user quit instead.
    */
    bool runLicenceAgreement();

    /**
        Schedules the silent version check: 3 s later, on the background
        worker; a newer version sets newVersionAvailable. Start-up calls it
        only when the user allowed it (ConsentToVersionCheck 2).
    */
    void checkForUpdates();

    /** The Help menu's check: on the background worker, with its outcome shown in an alert. */
    void checkForUpdatesWithMessages();

    /**
        The questions of a first start, one after the other: once the notice
        about the MIDI port (when there is one) is closed, what could not be
        read of the settings file (when anything), whether crash reports may
        be kept, then whether the version may be checked at start-up.
    */
    void askFirstStartQuestions();

    /**
        Says what could not be read of the settings file at start, when
        anything and not said yet; then runs after it is closed.
    */
    void tellOfUnreadableSettings (std::function<void()> then);

    /**
        Writes the settings now, and runs then: at once, or once the user has
        read why they could not be written (when that was not said before).
    */
    void saveSettingsThen (std::function<void()> then);

    /**
        Asks once, while ConsentToCrashReports is 0, whether crash reports may
        be kept; "Yes, OK" starts them. then runs after the answer; nothing
        runs when the question was answered in an earlier run.
    */
    void askCrashReportConsent (std::function<void()> then = {});

    /** Asks once whether the version may be checked at each start; "Yes, Check" stores 2 and schedules the check. */
    void askVersionCheckConsent();

    /**
        When the program's own MIDI port could not be made, says why and what
        fixes it in a notice that is not modal. Once, at start-up.
    */
    void showMidiPortNoticeIfNeeded();

    /** The notice about the MIDI port while it is open, else nullptr. */
    NoticeWindow* getMidiPortNotice() const
    {
        return midiPortNoticeTitle.isNotEmpty() ? windowAlerts.findNotice (midiPortNoticeTitle) : nullptr;
    }

    /**
        Ends the run: a job on the device thread posts the quit back to the
        message thread, so that every task queued before it has run first. A
        device thread that has not got to it after quitWaitMs, however busy,
        does not hold the program: it quits then all the same, and the engine's
        stop cuts the device thread's work short.
    */
    void initiateShutdown();

    /** How long the quit waits at most for the device thread to run what was queued before it. */
    static constexpr int quitWaitMs = 500;

    /**
        The system asks the program to end (the desktop session ends, a
        SIGTERM, Ctrl+C or its terminal closed): as Quit, without a question,
        once the newest state of the unsaved work is made and handed to be
        written to the auto-save folder (UnsavedWork::keep).
    */
    void terminationRequested();

    /** Sets the framework's display scale, stores it as UserInterfaceScale and fits the window's minimum size to it. */
    void setDisplayScale (float scale);

    /** Switches the whole program to the dark (0) or the light (1) theme and keeps the choice. */
    void setTheme (int index);

    /** From the dark theme to the light one, and from any other back to dark. */
    void toggleTheme();

    /**
        Opens the tree as the project in a new main window, which replaces the
        previous one and hides the tool windows; an invalid or non-project tree
        opens a new empty project. A project of a later version asks whether to
        go on; "Cancel" quits.
    */
    void loadProject (const juce::ValueTree& projectRoot);

    /**
        Opens a project file (File > Open, Open Recent) in one trip: it is
        read once, on its folder's worker; a file that is missing, unreadable
        or no project says why in an alert and changes nothing; once read, the
        open project is offered for saving as it is then
        (askToSaveBeforeLoading: an edit made while the file was read counts),
        and only then replaced, the file becoming the project's. "Cancel"
        keeps everything; a program asked to end meanwhile opens nothing.
    */
    void openProjectFile (const juce::File& file);

    /**
        Opens the project file a command line names (its path as the system's
        bytes) as openProjectFile does; one whose name is not UTF-8 opens
        through its bytes. A path that is not a project file's (".korvel",
        ".krv") is passed over.
    */
    void openNamedProject (const std::string& path);

    /** Gives the main window, when there is one, a new title. */
    void setMainWindowTitle (const juce::String& title);

    ApplicationSettings& getSettings() noexcept { return settings; }
    RecentFiles& getRecentFiles() noexcept { return settings.getRecentFiles(); }
    juce::Value& getNewVersionAvailable() noexcept { return newVersionAvailable; }
    CrashReporter& getCrashReporter() noexcept { return crashReporter; }
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }
    /** The open project, from the construction to the shutdown; a call after that is a fault. */
    Project& getProject() noexcept { return holders->project; }
    juce::ValueTree& getProjectTree() noexcept { return holders->project.getTree(); }
    KorvelWindow* getMainWindow() noexcept { return mainWindow.get(); }
    KorvelOscControl* getOscControl() noexcept { return holders != nullptr ? holders->oscControl.get() : nullptr; }
    KorvelLookAndFeel& getLookAndFeel() noexcept { return lookAndFeel; }

    /** How long after start-up the silent version check runs. */
    static constexpr int versionCheckDelayMs = 3000;

private:
    // ProjectOpener: a device converted below the windows reopens its project here, as every open does.
    void openEditedProject (const juce::ValueTree& projectRoot) override;

    /** Stores the settings and starts the bound of useEndBound, once, when there is one. */
    void boundTheEnd();

    /** Stores what the orderly end would store as it went (the recent files), before the bound may cut it short. */
    void keepSettings();

    /** openProjectFile of the file, named by the system's bytes of path where that is not empty. */
    void openProject (const juce::File& file, const std::string& path);

    /** openProject once the file is read: what cannot be opened is said; else the open project is asked about. */
    void openProjectRead (const juce::File& file, const std::string& path, OutsideFileRead& read);

    /** openProject once the open project may go: the tree read replaces it, and the file becomes its file. */
    void switchToProject (const juce::File& file, const std::string& path, const juce::ValueTree& loaded,
                          const FileStamp& stamp, const juce::String& notice);

    /** Says in an alert (and on standard error) that the file named could not be opened, and why. */
    void tellProjectNotOpened (const juce::String& title, const juce::String& shown, const juce::String& why);

    /**
        Where a test of the whole program asks for it, points the 2019
        gloves' "/ahoy", the phones' call-out and the suit's handshake at
        simulated peers on this machine instead of broadcasting them.
    */
    static Engine::Options withLoopbackTargets (Engine::Options options);

    /** A double of the MIDI port or inputs on the UDP port, where one is given; else nullptr. */
    template <typename Double>
    static std::unique_ptr<Double> makeIfAsked (std::optional<std::uint16_t> port);

    /** The seams with the doubles that were made in place of the system's MIDI port and inputs. */
    static PlatformSeams withMidiDoubles (PlatformSeams seams, VirtualMidiDriver* portDouble,
                                          MidiInputPorts* inputDouble);

    void askWhetherToOpenNewerProject (const juce::String& projectVersion);

    /**
        Closes every window and file chooser, with what each holds (a device, a
        page that reaches the engine), before the engine and the framework's
        own teardown go: none of them answers. Shutdown only.
    */
    void closeEveryWindow();

    void queueVersionCheck (bool showMessages);

    /**
        What of the program holds its engine beyond the windows: the open
        project with what follows it, the remote controls, the dialogs the
        engine's layers open, and the registrations of what the program
        provides to the engine. One object, so that all of it goes before the
        engine.
    */
    struct EngineHolders
    {
        EngineHolders (KorvelEngine& engine, int oscControlPort);

        Project project; // the root tree with its defaults: KORVEL, version, GlobalMute, PerformMode
        EngineBinding engineBinding;
        // Remote controls: released at shutdown, before the windows and the engine they act on.
        std::unique_ptr<KorvelMidiControl> midiControl;
        std::unique_ptr<KorvelOscControl> oscControl;
        GloveTypeDialog gloveTypeDialog;
        PresetFileSaveDialog presetSaveDialog;
        AttachmentUnpackProgressWindow attachmentUnpackProgress;
        BatteryReportSaver batteryReportSaver;
        AutoSaver autoSaver { project };
        std::vector<EngineRegistration> providedToEngine; // first to go: the parts of the program the engine reaches
    };

    // In order of construction; the destructor releases them in reverse.
    // From the start of shutdown(): what reaches the program then finds it ended. First, so that the members made
    // after it find the program through getApp().
    bool shutDown = false;
    ApplicationSettings
        settings; // stores the recent files when it goes; the engine's services read it as they are made
    // Handed to the engine as it is made, only when a test of the whole program asks for them: they outlive it.
    std::unique_ptr<DatagramVirtualMidiDriver> midiPortDouble;
    std::unique_ptr<DatagramMidiInputPorts> midiInputDouble;
    // Every member below may reach the engine's services; what holds the engine goes before it (EngineHolders).
    std::unique_ptr<KorvelEngine> engine;
    std::unique_ptr<UserInterface> userInterface { std::make_unique<UserInterface> (*engine) };
    // What the receiving and device threads counted (datagrams refused, say): told every few seconds, and a last
    // time once those threads have ended.
    std::unique_ptr<LiveTallyReporter> liveTallies { std::make_unique<LiveTallyReporter> (engine->getClock()) };
    KorvelLookAndFeel lookAndFeel;
    StrandedWindowEvents strandedWindowEvents; // from the first window on, no event waits for the next one
    juce::Value newVersionAvailable { juce::var (false) };
    // Starts at once when consent was given.
    CrashReporter crashReporter { engine->getPlatform<CrashReportingClient>(), settings };
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<EngineHolders> holders; // made in the constructor's list, with the port; until the engine goes
    // Reached through the engine only while it offers them, which ends before the engine goes.
    WindowDeviceUserInterface deviceUserInterface {
        [this] (const juce::String& serialNumber, const juce::String& currentVersion)
        { OndoGloveFirmwareUpdater::openInWindow (*engine, serialNumber, currentVersion); },
        &GloveHealthcheckComponent::openInWindow
    };
    WindowAlerts windowAlerts;
    WindowFileChoosers fileChoosers;
    std::unique_ptr<KorvelWindow> mainWindow;
    juce::String midiPortNoticeTitle;          // of the notice about the MIDI port, until it is closed
    std::function<void()> afterMidiPortNotice; // what waits for the notice to be closed
    std::function<void()> afterSettingsSaved;  // what waits for saveSettingsThen's save, or its failure to be read
    bool settingsNoticeTold = false;           // what could not be read of the settings was said
    bool quitQuestionOpen = false;
    std::unique_ptr<TerminationRequests> terminationRequests; // from the start of initialise to the shutdown
    bool terminating = false;

    // Last, so that it goes first. A version check waits on the network, which may take long whatever it is told:
    // the shutdown gives it a while, then leaves it to end by itself (it holds only copies and posts its answer).
    JobThread backgroundWorker { "Version check", JobThread::AtEnd::leaveIt };

    JUCE_DECLARE_NON_COPYABLE (KorvelApplication)
};
