#include "app/EngineBinding.h"
#include "app/EngineShutdown.h"
#include "app/MainWindow.h"
#include "core/ApplicationSettings.h"
#include "core/ApplicationVersion.h"
#include "core/Singleton.h"
#include "devices/DeviceManager.h"
#include "model/AutoSaver.h"
#include "model/Project.h"
#include "outputs/KorvelMidiControl.h"
#include "outputs/KorvelOscControl.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/GloveTypeDialog.h"
#include "ui/devices/WindowDeviceUserInterface.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: owns the settings, the open project, its auto-saver, the main window and the remote
 * controls. */
class KorvelApplication final : public juce::JUCEApplication
{
public:
    KorvelApplication() { AutoSaver::deleteOldAutoSaves(); }

    const juce::String getApplicationName() override { return "Korvel"; }
    const juce::String getApplicationVersion() override { return ::getApplicationVersion(); }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        Alerts::install (&windowAlerts);
        DeviceUserInterface::install (&deviceUserInterface);
        DeviceManager::getInstance();
        project.loadProject (Project::createEmptyProjectTree()); // the engine binding opens its arrangement
        project.setSaved (true);
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
        MidiOutputManager::getInstance()->openVirtualPort();
        OscDestinationManager::getInstance(); // loads the destinations from the settings

        // Made once the message loop exists: both post to it from their own threads.
        oscControl = std::make_unique<KorvelOscControl>();
        midiControl = std::make_unique<KorvelMidiControl>();
    }

    void shutdown() override
    {
        // From here on no singleton is made again: a late call finds nothing rather than a new device thread.
        EngineLifetime::beginShutdown();

        midiControl = nullptr;
        oscControl = nullptr;
        mainWindow = nullptr;
        shutDownEngine();
        DeviceUserInterface::install (nullptr);
        Alerts::install (nullptr);
    }

    void systemRequestedQuit() override { quit(); }

private:
    // Constructed first, before anything reads a setting.
    ApplicationSettings settings;
    Project project;
    EngineBinding engineBinding { project };
    AutoSaver autoSaver { project };
    GloveTypeDialog gloveTypeDialog;
    WindowDeviceUserInterface deviceUserInterface;
    WindowAlerts windowAlerts;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<KorvelOscControl> oscControl;
    std::unique_ptr<KorvelMidiControl> midiControl;
};

START_JUCE_APPLICATION (KorvelApplication)
