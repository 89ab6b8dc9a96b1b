#include "app/KorvelApplication.h"

#include "app/CommandLineProject.h"
#include "app/KorvelComponent.h"
#include "app/MidiPortNotice.h"
#include "app/VersionCheck.h"
#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/Clock.h"
#include "core/ModelIDs.h"
#include "core/UnsavedWork.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/DuverConnectionSettings.h"
#include "devices/gloves/DuverGloveDeviceManager.h"
#include "devices/gloves/GloveKinds.h"
#include "devices/other/IMUMocap.h"
#include "devices/other/OtherKinds.h"
#include "devices/other/PhoneDiscoverer.h"
#include "devices/other/XsensController.h"
#include "devices/ring/RingKinds.h"
#include "model/ArrangementManager.h"
#include "model/ProjectFiles.h"
#include "music/InstrumentKinds.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "platform/FileSystemReads.h"
#include "platform/InstanceLock.h"
#include "platform/LoopbackTarget.h"
#include "platform/MidiSequencer.h"
#include "platform/UserFolders.h"
#include "presets/InstalledAttachments.h"
#include "presets/Preset.h"
#include "service/firmware/UpdatingFirmwareComponent.h"
#include "ui/ApplicationCommands.h"
#include "ui/DialogWindowManager.h"
#include "ui/EndUserLicenseAgreementComponent.h"
#include "ui/ProjectFileDialogs.h"
#include "ui/look/ErrorCallout.h"
#include "ui/look/ThemeColours.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <iostream>
#include <memory>
#include <system_error>
#include <utility>

namespace
{
std::atomic<InstanceLock*> instanceLock { nullptr };

// Set by the program before the framework starts: what ends it once its end has taken too long.
std::atomic<void (*)()> endBound { nullptr };
std::atomic<bool> endBoundStarted { false };
} // namespace

KorvelApplication::MidiDoubles KorvelApplication::MidiDoubles::fromEnvironment()
{
    return { DatagramVirtualMidiDriver::portFromEnvironment(), DatagramMidiInputPorts::portFromEnvironment() };
}

KorvelApplication::KorvelApplication (int oscControlPort, Engine::Options engineOptions)
    : KorvelApplication (oscControlPort, withLoopbackTargets (engineOptions), PlatformSeams {},
                         MidiDoubles::fromEnvironment())
{
}

KorvelApplication::KorvelApplication (int oscControlPort, Engine::Options engineOptions,
                                      const PlatformSeams& platformSeams, const MidiDoubles& midiDoubles)
    : settings (engineOptions.clock != nullptr ? *engineOptions.clock : Clock::system()),
      midiPortDouble (makeIfAsked<DatagramVirtualMidiDriver> (midiDoubles.portDouble)),
      midiInputDouble (makeIfAsked<DatagramMidiInputPorts> (midiDoubles.inputDouble)),
      engine (std::make_unique<KorvelEngine> (
          engineOptions, withMidiDoubles (platformSeams, midiPortDouble.get(), midiInputDouble.get()),
          [this] (Engine::Handed& made) { made.provide<ApplicationSettings> (&settings); })),
      holders (std::make_unique<EngineHolders> (*engine, oscControlPort))
{
    newVersionAvailable = false;

    // Looked at off the message thread: a recent file on a disk that does not answer holds up nothing.
    settings.getRecentFiles().lookAtFiles (engine->getUnsavedWork().getFileWork(), true);

    commandManager.registerAllCommandsForTarget (this); // quit, answered here

    // Every window of the program takes the shell's shortcuts: Ctrl+Q quits whichever window the keyboard is in.
    ApplicationCommands::installKeys (commandManager.getKeyMappings());

    // Windows below the shell (the OSC output editor's pencil button) run the main component's commands, wherever
    // the keyboard focus is.
    ApplicationCommands::install (
        [this] (juce::CommandID commandID)
        {
            if (mainWindow != nullptr)
                if (auto* main = mainWindow->getMainComponent())
                    main->invoke (juce::ApplicationCommandTarget::InvocationInfo (commandID), true);
        });

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    AutoSaver::tidyUpAtStart (engine->getUnsavedWork().getFileWork(),
                              juce::Time (engine->getClock().currentTimeMillis()));
    setDisplayScale (settings.getUserInterfaceScale());
    setTheme (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString(), 0));
}

KorvelApplication::EngineHolders::EngineHolders (KorvelEngine& engine, int oscControlPort)
    : project (engine),
      engineBinding (project, engine.arrangements()),
      midiControl (std::make_unique<KorvelMidiControl> (engine)),
      oscControl (std::make_unique<KorvelOscControl> (engine, oscControlPort)),
      gloveTypeDialog (engine),
      presetSaveDialog (engine),
      attachmentUnpackProgress (engine),
      batteryReportSaver (engine)
{
}

KorvelApplication::~KorvelApplication()
{
    ApplicationCommands::install ({});
    ApplicationCommands::installKeys (nullptr);

    // Windows still on the desktop must not keep drawing with a look-and-feel that is about to go.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

KorvelApplication* KorvelApplication::getApp() noexcept
{
    auto* app = dynamic_cast<KorvelApplication*> (juce::JUCEApplicationBase::getInstance());
    return app != nullptr && ! app->shutDown ? app : nullptr;
}

const juce::String KorvelApplication::getApplicationVersion() { return ::getApplicationVersion(); }

void KorvelApplication::useInstanceLock (InstanceLock* lock) noexcept { instanceLock = lock; }

void KorvelApplication::useEndBound (void (*endNow)())
{
    endBound = endNow;

    // A glove whose firmware is being written is never cut off: the end waits for it, however long. A small file
    // being written (the settings) is waited for as Ctrl+C again waits for it; the unsaved work, by endNow.
    TerminationRequests::bindTheEnd (
        endNow, [] { return FirmwareScreens::UpdatingFirmwareComponent::isAnyUpdateWriting(); }, endBoundMs,
        TerminationRequests::holdOffLimitMs);
}

void KorvelApplication::keepSettings()
{
    settings.setValue (IDs::RecentFiles, settings.getRecentFiles().toString());
    settings.saveNow();
}

void KorvelApplication::boundTheEnd()
{
    if (endBound.load() == nullptr || endBoundStarted.exchange (true))
        return;

    // What the orderly end would store as it went is stored now: the bound may cut it short.
    keepSettings();
    TerminationRequests::startTheBound();
}

void KorvelApplication::initialise (const juce::String& commandLine)
{
    terminationRequests = std::make_unique<TerminationRequests> (
        []
        {
            if (auto* app = getApp())
                app->terminationRequested();
        });

    auto& provided = holders->providedToEngine;
    windowAlerts.centreNoticesOn ([this]() -> juce::Component* { return mainWindow.get(); });
    provided.push_back (engine->provide<Alerts> (windowAlerts));
    provided.push_back (engine->provide<DeviceUserInterface> (deviceUserInterface));
    provided.push_back (engine->provide<BatteryReport::Writer> (holders->batteryReportSaver));
    provided.push_back (engine->provide<GloveTypeChooser> (holders->gloveTypeDialog));
    provided.push_back (engine->provide<PresetSaveDialog> (holders->presetSaveDialog));
    provided.push_back (engine->provide<AttachmentUnpackProgress> (holders->attachmentUnpackProgress));
    provided.push_back (engine->provide<FileChoosers> (fileChoosers));
    provided.push_back (engine->provide<ProjectOpener> (*this));
    provided.push_back (engine->provide<AutoSaver> (holders->autoSaver));

    // A settings file that could not be read took the licence agreement with it: the user learns that first, and
    // why the licence is asked for again.
    if (! (bool) settings.getPropertiesFile().getBoolValue (IDs::AgreedToEULA.toString()))
    {
        auto read = std::make_shared<bool> (false);
        tellOfUnreadableSettings ([read] { *read = true; });

        while (! *read && juce::MessageManager::getInstance()->runDispatchLoopUntil (20)) {}
    }

    if (! runLicenceAgreement())
    {
        quit();
        return;
    }

    // From here on a window can say it; one that failed earlier is said now.
    settings.setWriteFailureHandler (
        [] (const juce::File& file, const juce::String& reason)
        {
            auto* app = getApp();

            if (app == nullptr || app->engine == nullptr)
                return;

            // Saved as the program ends: what waits for the save (the end) waits for the user to read this.
            auto then = std::exchange (app->afterSettingsSaved, nullptr);
            const auto ending = then != nullptr;

            app->engine->getAlerts().show (
                { "Settings Not Saved",
                  "Korvel could not save its settings to " + file.getFullPathName() + ": " + reason +
                      (ending ? juce::String (". The settings changed since the last save are lost as Korvel ends.")
                              : juce::String (". It tries again after the next change; until a save succeeds, changed "
                                              "settings last only until Korvel ends.")),
                  AlertSpec::Icon::warning,
                  { { "OK", 0 } } },
                [then] (int)
                {
                    if (then)
                        then();
                });
        });

    // The preset files that runs which have ended left in the temporary folder go now; those of a run still going
    // (another copy of the program, another user's) stay with it.
    InstalledAttachments::removeLeftBehind();

    // Nothing is asked of the network unless the user allowed it.
    if (settings.getPropertiesFile().getIntValue (IDs::ConsentToVersionCheck.toString()) == CrashReporter::consentGiven)
        checkForUpdates();

    registerGloveKinds (engine->devices());
    registerRingKinds (engine->devices());
    registerOtherKinds (engine->devices());

    // Before the first project binds: its scenes make their music tools with these.
    registerInstrumentKinds (engine->arrangements().getInstrumentKinds(), engine->midiOutputs());

    // Before any project opens: the initialisers of its current scene go out of the port as it opens.
    engine->midiOutputs().openVirtualPort();

    loadProject (Project::createEmptyProjectTree()); // the engine binding opens its arrangement
    holders->project.setSaved (true);

    // A project file the program was started with (a double-click on it) opens in place of the empty project; one
    // that cannot be opened says why and leaves the empty project.
    if (const auto path = CommandLineProject::pathOf (commandLine))
        openNamedProject (*path);

    showMidiPortNoticeIfNeeded();
    engine->processors().tellRefusals (engine->getAlerts());
    askFirstStartQuestions();

    // Only now is there a project for a handed-over file to replace; those that came earlier have waited.
    if (auto* lock = instanceLock.load())
        lock->setReceiver (
            [] (const juce::String& commandLine)
            {
                juce::MessageManager::callAsync (
                    [commandLine]
                    {
                        if (auto* app = getApp())
                            app->anotherInstanceStarted (commandLine);
                    });
            });
}

template <typename Double>
std::unique_ptr<Double> KorvelApplication::makeIfAsked (std::optional<std::uint16_t> port)
{
    if (port.has_value())
        return std::make_unique<Double> (*port);

    return {};
}

PlatformSeams KorvelApplication::withMidiDoubles (PlatformSeams seams, VirtualMidiDriver* portDouble,
                                                  MidiInputPorts* inputDouble)
{
    if (portDouble != nullptr)
        seams.set<VirtualMidiDriver> (portDouble);

    if (inputDouble != nullptr)
        seams.set<MidiInputPorts> (inputDouble);

    return seams;
}

Engine::Options KorvelApplication::withLoopbackTargets (Engine::Options options)
{
    // "/ahoy" port, answer port, and the base of the ports the gloves stream to.
    if (const auto glove = LoopbackTarget::fromEnvironment ("KORVEL_DUVER_DISCOVERY_DOUBLE", 3))
        options.duverGloves = { glove->address, { glove->ports[0], glove->ports[1], glove->ports[2] } };

    // Where the phones listen for the call-out, and where their answers come.
    if (const auto phone = LoopbackTarget::fromEnvironment ("KORVEL_PHONE_DISCOVERY_DOUBLE", 2))
        options.phones = { phone->address, { phone->ports[0], phone->ports[1], -1 } };

    // The streaming software's handshake port, and the suit's base port.
    if (const auto suit = LoopbackTarget::fromEnvironment ("KORVEL_SUIT_HANDSHAKE_DOUBLE", 2))
        options.suitStreamer = { suit->address, { suit->ports[0], suit->ports[1], -1 } };

    // The port the mocap listens on.
    if (const auto mocap = LoopbackTarget::fromEnvironment ("KORVEL_MOCAP_PORT_DOUBLE", 1))
        options.mocap = { mocap->address, { mocap->ports[0], -1, -1 } };

    return options;
}

void KorvelApplication::showMidiPortNoticeIfNeeded()
{
    auto& midiOutputs = engine->midiOutputs();

    if (! midiOutputs.isVirtualPortUnavailable())
        return;

    const auto notice =
        MidiPortNotice::describe (engine->getPlatform<MidiSequencer>().getStatus(), midiOutputs.getVirtualPortError());
    midiPortNoticeTitle = notice.title;

    // One of the program's notices, which stand in front of its windows; what waited for it follows its closing.
    windowAlerts.tell ({ notice.title, notice.text, AlertSpec::Icon::warning, { { "OK", 0 } } },
                       []
                       {
                           if (auto* app = getApp())
                           {
                               app->midiPortNoticeTitle.clear();

                               if (auto next = std::exchange (app->afterMidiPortNotice, nullptr))
                                   next();
                           }
                       });
}

bool KorvelApplication::runLicenceAgreement()
{
    while (! (bool) settings.getPropertiesFile().getBoolValue (IDs::AgreedToEULA.toString()))
    {
        // Asked to end while a notice came first: no window is built for a moment's use.
        if (TerminationRequests::isRequested())
            return false;

        EndUserLicenseAgreementComponent licence { *engine };

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Korvel - End User License Agreement";
        options.dialogBackgroundColour = getThemedColour (27, 33);
        options.content.setNonOwned (&licence);
        options.componentToCentreAround = nullptr;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = true;
        options.useBottomRightCornerResizer = false;

        // The program's quit shortcut answers "Quit" here: there is no project yet to offer for saving.
        struct QuitKey final : juce::KeyListener
        {
            explicit QuitKey (juce::KeyPressMappingSet& mappings) : keys (mappings) {}

            bool keyPressed (const juce::KeyPress& key, juce::Component* window) override
            {
                if (! keys.containsMapping (juce::StandardApplicationCommandIDs::quit, key))
                    return false;

                window->exitModalState (0);
                return true;
            }

            juce::KeyPressMappingSet& keys;
        } quitKey { *commandManager.getKeyMappings() };

        juce::Component::SafePointer<juce::DialogWindow> window (options.launchAsync());
        window->addKeyListener (&quitKey);

        // The close button and Escape end the loop with 0, as "Quit" does; so does a request to end the program,
        // which leaves the window for the end to close.
        const auto answer = window->runModalLoop();

        if (window != nullptr)
            window->removeKeyListener (&quitKey);

        if (answer == 0)
            return false;
    }

    return true;
}

void KorvelApplication::loadProject (const juce::ValueTree& projectRoot)
{
    // The old window and its main component go before the tree they watch is replaced.
    mainWindow = nullptr;
    mainWindow = std::make_unique<KorvelWindow> (getApplicationName(), commandManager, *engine);

    if (auto* tools = userInterface->find<DialogWindowManager>())
        tools->hideAllWindows();

    if (Project::isProjectNewerThanApplication (projectRoot))
        askWhetherToOpenNewerProject (projectRoot[IDs::version].toString());

    auto& project = holders->project;
    project.loadProject (projectRoot.isValid() ? projectRoot : Project::createEmptyProjectTree());

    // The program is ending (its model may have stopped half built): the windows are not built for a moment's use.
    if (TerminationRequests::isRequested())
        return;

    mainWindow->setProjectContent (project.getTree());
    mainWindow->setName ("[" + project.getProjectName() + "]" + (project.isSaved() ? "" : " *"));
}

void KorvelApplication::openEditedProject (const juce::ValueTree& projectRoot)
{
    loadProject (projectRoot);

    // Its file still holds the project as it was: the title says so, and quitting asks.
    holders->project.setSaved (false);
    mainWindow->setName ("[" + holders->project.getProjectName() + "] *");
}

void KorvelApplication::askWhetherToOpenNewerProject (const juce::String& projectVersion)
{
    enum
    {
        cancel = 0,
        ok = 1
    };

    AlertSpec spec;
    spec.title = "Project Version Conflict";
    spec.message = "This project has been saved in a newer version of Korvel (" + projectVersion +
                   ") than the version you are using (" + getApplicationVersion() +
                   "). Doing this could damage the project file in unpredictable ways and is strongly discouraged! "
                   "Are you sure you want to proceed?";
    spec.buttons = { { "OK", ok }, { "Cancel", cancel } };

    // The project opens meanwhile; refusing ends the program without touching its file.
    engine->getAlerts().show (spec,
                              [] (int result)
                              {
                                  if (result != ok)
                                      if (auto* app = getApp())
                                          app->initiateShutdown();
                              });
}

void KorvelApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (shutDown)
        return;

    if (const auto path = CommandLineProject::pathOf (commandLine))
        openNamedProject (*path);
}

void KorvelApplication::openNamedProject (const std::string& path)
{
    const auto shown = CommandLineProject::asText (path);

    if (! CommandLineProject::isProjectFileName (path))
    {
        std::cerr << "Korvel: \"" << shown
                  << "\" was not opened: Korvel opens project files (\".korvel\" or \".krv\") only." << std::endl;
        return;
    }

    openProject (juce::File (shown), path);
}

void KorvelApplication::openProjectFile (const juce::File& file) { openProject (file, {}); }

void KorvelApplication::openProject (const juce::File& file, const std::string& path)
{
    // One trip: the file is read once, on its folder's worker, and only then is the running project looked at.
    readOutsideFile (
        *engine, file, FileSystemReads::maxFileBytes,
        [file, path] (OutsideFileRead& read)
        {
            if (auto* app = getApp(); app != nullptr && ! app->shutDown)
                app->openProjectRead (file, path, read);
        },
        path);
}

void KorvelApplication::openProjectRead (const juce::File& file, const std::string& path, OutsideFileRead& read)
{
    // Asked to end while it was read: the file stays as it is, and nothing else is built.
    if (TerminationRequests::isRequested())
        return;

    // What cannot be opened at all is said, and changes nothing: the running project is not even asked about.
    const auto shown = path.empty() ? file.getFullPathName() : CommandLineProject::asText (path);

    if (! read.read.wasRead())
        return tellProjectNotOpened (read.read.missing ? "Project Not Found" : "Project Load Error", shown,
                                     read.read.refusal);

    juce::ValueTree loaded;
    juce::String why, notice;

    const auto madeOfBytes =
        loadValueTreeFromXmlBytes (read.read.bytes.getData(), read.read.bytes.getSize(), file, loaded, &why, &notice);

    // A large project is not held twice while its model is built.
    read.read.bytes.reset();

    if (! madeOfBytes)
        return tellProjectNotOpened ("Project Load Error", shown, why);

    // Another kind of file given a project's name would open as an empty project, as if nothing were wrong.
    if (! loaded.hasType (IDs::KORVEL))
        return tellProjectNotOpened ("Project Load Error", shown, "it is not a Korvel project");

    // With the bytes here, the running project is offered for saving as it is now: an edit made while the file was
    // read counts. It is still the project's own file that a save writes, and "Cancel" keeps everything.
    ProjectFileDialogs::askToSaveBeforeLoading (*engine,
                                                [file, path, loaded, stamp = read.stamp, notice] (bool mayLoad)
                                                {
                                                    auto* app = getApp();

                                                    if (mayLoad && app != nullptr && ! app->shutDown &&
                                                        ! TerminationRequests::isRequested())
                                                        app->switchToProject (file, path, loaded, stamp, notice);
                                                });
}

void KorvelApplication::switchToProject (const juce::File& file, const std::string& path, const juce::ValueTree& loaded,
                                         const FileStamp& stamp, const juce::String& notice)
{
    if (notice.isNotEmpty())
        tellOfReplacedBytes (*engine, notice);

    if (path.empty() || CommandLineProject::isText (path))
    {
        // The file becomes the project's only now that the project replaces the one that was open.
        getProject().setFile (file, stamp);
        addToRecentFiles (*engine, file);
        return loadProject (loaded);
    }

    // The framework reaches files by UTF-8 names only: this one was read through its own bytes, nor can it be
    // written under that name. Saves go to the name as read here, beside it, unless a file of that name is there
    // already (it would be overwritten) or the folder's own name is no text either. That name is the file the
    // worker looked at before it read the bytes.
    const auto folder = path.substr (0, path.rfind ('/'));
    const bool besideIt = CommandLineProject::isText (folder) && stamp.missing;

    getProject().setFile (besideIt ? file : juce::File(), besideIt ? stamp : FileStamp {});
    loadProject (loaded);

    // No file holds it under its new name yet: it waits to be saved, and quitting offers that.
    getProject().setSaved (false);
    setMainWindowTitle ("[" + getProject().getProjectName() + "] *");

    AlertSpec spec;
    spec.title = "Project Name Not UTF-8";
    spec.message =
        "The name of the project file \"" + file.getFileName() +
        "\" (shown here as Latin-1) is not UTF-8 text, so Korvel cannot save into that file. "
        "The project is open: " +
        (besideIt ? "File > Save writes it to \"" + file.getFileName() + "\", a UTF-8 name, in the same folder"
                  : juce::String ("File > Save asks where to save it")) +
        ", and the file you opened stays as it was.";
    spec.buttons = { { "OK", 1 } };
    engine->getAlerts().show (spec, {});
}

void KorvelApplication::tellProjectNotOpened (const juce::String& title, const juce::String& shown,
                                              const juce::String& why)
{
    std::cerr << "Korvel: \"" << shown << "\" was not opened: " << why << "." << std::endl;

    AlertSpec spec;
    spec.title = title;
    spec.message = describeNotOpened (shown, why);
    spec.buttons = { { "OK", 1 } };
    engine->getAlerts().show (spec, {});
}

void KorvelApplication::checkForUpdates()
{
    if (engine == nullptr) // the program has ended
        return;

    engine->callAfterDelay (versionCheckDelayMs,
                            []
                            {
                                if (auto* app = getApp())
                                    app->queueVersionCheck (false);
                            });
}

void KorvelApplication::checkForUpdatesWithMessages() { queueVersionCheck (true); }

void KorvelApplication::queueVersionCheck (bool showMessages)
{
    backgroundWorker.addJob (
        [service = VersionCheck::getServiceUrl (settings), version = getApplicationVersion(), showMessages]
        {
            const auto result = VersionCheck::checkLatestVersion (service, version, showMessages);

            if (result.message.has_value())
                juce::MessageManager::callAsync (
                    [message = *result.message]
                    {
                        if (auto* app = getApp(); app != nullptr && app->engine != nullptr)
                            app->engine->getAlerts().show (message, {});
                    });

            // Only the silent check raises the flag, and only ever to true, on the message thread.
            if (! showMessages && ! result.isLatestVersion)
                juce::MessageManager::callAsync (
                    []
                    {
                        if (auto* app = getApp())
                            app->newVersionAvailable = true;
                    });
        });
}

void KorvelApplication::askFirstStartQuestions()
{
    // One window at a time: a question would otherwise lie over the notice, or the notice over it.
    auto ask = []
    {
        if (auto* app = getApp())
            app->tellOfUnreadableSettings (
                []
                {
                    if (auto* a = getApp())
                        a->askCrashReportConsent (
                            []
                            {
                                if (auto* b = getApp())
                                    b->askVersionCheckConsent();
                            });
                });
    };

    if (getMidiPortNotice() != nullptr)
        afterMidiPortNotice = std::move (ask);
    else
        ask();
}

void KorvelApplication::tellOfUnreadableSettings (std::function<void()> then)
{
    // The file has been written again with what was read, and this is said at this start only; or it could not be
    // read at all, is left as it was, and is said at each start until it can be.
    if (settings.getReadNotice().isEmpty() || std::exchange (settingsNoticeTold, true))
    {
        then();
        return;
    }

    AlertSpec spec;
    spec.title = settings.isLeftAsItWas() ? "Settings Not Read" : "Settings Not Read Whole";
    spec.message = settings.getReadNotice();
    spec.icon = AlertSpec::Icon::warning;
    spec.buttons = { { "OK", 1 } };
    engine->getAlerts().show (spec, [then] (int) { then(); });
}

void KorvelApplication::askCrashReportConsent (std::function<void()> then)
{
    if (settings.getPropertiesFile().getIntValue (IDs::ConsentToCrashReports.toString()) !=
        CrashReporter::consentNotAsked)
        return;

    enum
    {
        noThanks = 0,
        yesOk = 1
    };

    AlertSpec spec;
    spec.title = "Allow Crash Reporting?";
    // Reports are only written to a folder here; the question says that, not that anything is sent.
    spec.message = "Help us make Korvel better! Allow Korvel to keep crash reports on this computer? When Korvel "
                   "crashes, a report of what went wrong is written to \"" +
                   CrashReporter::getDatabaseFolder().getFullPathName() +
                   "\". Nothing is sent anywhere: you can pass a report on when you ask for help.";
    spec.buttons = { { "Yes, OK", yesOk }, { "No Thanks", noThanks } };

    engine->getAlerts().show (spec,
                              [then] (int result)
                              {
                                  auto* app = getApp();

                                  if (app == nullptr)
                                      return;

                                  // A box closed without an answer counts as "No Thanks".
                                  const auto consent =
                                      result == yesOk ? CrashReporter::consentGiven : CrashReporter::consentDeclined;
                                  app->settings.setValue (IDs::ConsentToCrashReports, consent);

                                  if (consent == CrashReporter::consentGiven)
                                      app->crashReporter.initialise();

                                  if (then)
                                      then();
                              });
}

void KorvelApplication::askVersionCheckConsent()
{
    if (settings.getPropertiesFile().getIntValue (IDs::ConsentToVersionCheck.toString()) !=
        CrashReporter::consentNotAsked)
        return;

    enum
    {
        noThanks = 0,
        yesCheck = 1
    };

    AlertSpec spec;
    spec.title = "Check For Updates?";
    spec.message = "Should Korvel ask " + VersionCheck::getServiceUrl (settings).toString (false) +
                   " at each start whether a newer version exists? The request carries nothing about you or your "
                   "projects; a newer version shows as a button in the toolbar. Help > Check For Updates asks "
                   "whenever you choose, either way.";
    spec.buttons = { { "Yes, Check", yesCheck }, { "No Thanks", noThanks } };

    engine->getAlerts().show (spec,
                              [] (int result)
                              {
                                  auto* app = getApp();

                                  if (app == nullptr)
                                      return;

                                  // A box closed without an answer counts as "No Thanks": nothing leaves the machine.
                                  const auto consent =
                                      result == yesCheck ? CrashReporter::consentGiven : CrashReporter::consentDeclined;
                                  app->settings.setValue (IDs::ConsentToVersionCheck, consent);

                                  if (consent == CrashReporter::consentGiven)
                                      app->checkForUpdates();
                              });
}

void KorvelApplication::shutdown()
{
    shutDown = true;

    // The windows go: a settings save that fails from now on is told on standard error only.
    settings.setWriteFailureHandler (nullptr);

    // Command lines handed over from now on wait in the lock, and go unanswered with it.
    if (auto* lock = instanceLock.load())
        lock->setReceiver (nullptr);

    backgroundWorker.removeAllJobs (VersionCheck::connectionTimeoutMs * 2);
    holders->midiControl = nullptr;
    holders->oscControl = nullptr;
    closeEveryWindow();
    releasePendingPreset (*engine); // a load still waiting for its devices ends here

    // What else holds the engine, then the engine in its order.
    holders = nullptr;
    engine = nullptr;
    liveTallies = nullptr;

    // A firmware update whose wizard was closed may still be writing to a glove: it ends first, then its image goes.
    FirmwareScreens::UpdatingFirmwareComponent::waitForUnfinishedUpdates();

    // Only now that the program really ends: until the quit, a firmware image may still be on its way to a glove. A
    // temporary folder whose disk does not answer keeps it, and holds up no end.
    UserFolders::deleteTemporaryFilesFolderAtTheEnd();

    // Until here a request to end said again (a logout's SIGHUP after its SIGTERM) cut nothing short.
    terminationRequests = nullptr;
}

juce::ApplicationCommandTarget* KorvelApplication::getNextCommandTarget()
{
    return mainWindow != nullptr ? mainWindow->getMainComponent() : nullptr;
}

void KorvelApplication::closeEveryWindow()
{
    // A chooser's window belongs to the chooser, not to the framework: it goes with its chooser, first.
    fileChoosers.closeAll();

    // The framework would delete the modal windows (tool windows, connection windows, alerts, menus) with their
    // contents at its own end, after the engine: they go now, as it deletes them, without being answered.
    juce::ModalComponentManager::deleteInstance();

    // The callouts that explain refused input are not modal: the framework would leave them on the desktop.
    closeErrorCallouts();

    windowAlerts.closeNotices();
    mainWindow = nullptr;

    // The windows' services last, with the tool windows that stay open beside the others.
    userInterface = nullptr;
}

void KorvelApplication::systemRequestedQuit()
{
    // The close button pressed again while the question is open asks nothing more; once ended, nothing is asked.
    if (quitQuestionOpen || shutDown)
        return;

    // A saved project quits at once; a failed or cancelled save keeps the program running.
    quitQuestionOpen = true;
    ProjectFileDialogs::askToSave (*engine, "Quit", "Save the current Project before exiting?", false,
                                   [] (bool mayQuit)
                                   {
                                       auto* app = getApp();

                                       if (app == nullptr)
                                           return;

                                       if (! mayQuit)
                                       {
                                           app->quitQuestionOpen = false;
                                           return;
                                       }

                                       // "Don't Save": the end has nothing to keep.
                                       if (! app->getProject().isSaved())
                                           app->engine->getUnsavedWork().letGo();

                                       // The settings changed last (the recent files, say) are written while a window
                                       // can still say that they could not be.
                                       app->saveSettingsThen (
                                           []
                                           {
                                               if (auto* a = getApp())
                                               {
                                                   a->quitQuestionOpen = false;
                                                   a->initiateShutdown();
                                               }
                                           });
                                   });
}

void KorvelApplication::saveSettingsThen (std::function<void()> then)
{
    // A failure not said yet takes then with it, to run once the user has closed the alert.
    afterSettingsSaved = std::move (then);

    const auto goOn = []
    {
        if (auto* app = getApp())
            if (auto next = std::exchange (app->afterSettingsSaved, nullptr))
                next();
    };

    settings.saveNow ([goOn] (bool) { goOn(); });

    // A disk that does not answer holds the settings' worker, not what waits for it: that goes on a while later.
    engine->callAfterDelay (TerminationRequests::holdOffLimitMs,
                            [goOn]
                            {
                                if (auto* app = getApp(); app != nullptr && app->afterSettingsSaved != nullptr)
                                {
                                    std::cerr << "Korvel: the settings are still being written to "
                                              << app->settings.getFile().getFullPathName()
                                              << ": the disk there does not answer." << std::endl;
                                    goOn();
                                }
                            });
}

void KorvelApplication::terminationRequested()
{
    if (terminating || shutDown)
        return;

    terminating = true;

    // Only a project that was opened has work to keep: its newest state is kept where the end keeps unsaved work,
    // which the end waits for a bounded while (UnsavedWork::finish). A copy made already of every edit (for a save
    // still being written) is not made again, nor written again while that save keeps pace.
    if (mainWindow != nullptr && ! getProject().isSaved())
    {
        auto& work = engine->getUnsavedWork();

        if (const auto newest = work.getNewest(); newest.has_value() && newest->edit == getProject().getEditCount())
            work.keep (*newest);
        else
            holders->autoSaver.keepUnsavedWork();
    }

    boundTheEnd();
    initiateShutdown();
}

void KorvelApplication::initiateShutdown()
{
    boundTheEnd();

    // Whichever comes first quits: the device thread's answer, or the end of the wait for it.
    auto quitOnce = [asked = std::make_shared<std::atomic<bool>> (false)]
    {
        if (! asked->exchange (true))
            juce::JUCEApplicationBase::quit();
    };

    // The quit comes back through the device thread's queue: whatever was queued before it runs first.
    auto quitOnMessageThread = [quitOnce] { juce::MessageManager::callAsync (quitOnce); };

    if (engine == nullptr)
    {
        quitOnMessageThread();
        return;
    }

    engine->devices().callOnDeviceThread (quitOnMessageThread);
    engine->callAfterDelay (quitWaitMs, quitOnce);
}

void KorvelApplication::setDisplayScale (float scale)
{
    auto& desktop = juce::Desktop::getInstance();

    if (! juce::approximatelyEqual (desktop.getGlobalScaleFactor(), scale))
        desktop.setGlobalScaleFactor (scale);

    // Kept as the decimal the user chose (1.3, not 1.2999999523 from the float).
    settings.setValue (IDs::UserInterfaceScale, std::round ((double) scale * 1.0e6) / 1.0e6);

    if (mainWindow != nullptr)
        mainWindow->updateMinimumSize();
}

void KorvelApplication::setTheme (int index) { ::setTheme (index, lookAndFeel, settings); }

void KorvelApplication::toggleTheme() { setTheme (getThemeIndex() == 0 ? 1 : 0); }

void KorvelApplication::setMainWindowTitle (const juce::String& title)
{
    if (mainWindow != nullptr)
        mainWindow->setName (title);
}
