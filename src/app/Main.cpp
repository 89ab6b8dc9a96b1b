#include "app/DialogWindowManager.h"
#include "app/EngineBinding.h"
#include "app/MainWindow.h"
#include "devices/DeviceManager.h"
#include "model/ApplicationSettings.h"
#include "model/ApplicationVersion.h"
#include "model/ArrangementManager.h"
#include "model/AutoSaver.h"
#include "model/Project.h"
#include "model/SoloManager.h"
#include "outputs/KorvelMidiControl.h"
#include "outputs/KorvelOscControl.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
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
        midiControl = nullptr;
        oscControl = nullptr;
        mainWindow = nullptr;
        ArrangementManager::deleteInstance(); // its scenes retire through the device thread, still running here
        DialogWindowManager::deleteInstance();
        DeviceManager::deleteInstance();
        MidiOutputManager::deleteInstance(); // after the device thread, its only sender, has stopped
        OscDestinationManager::deleteInstance();
        SoloManager::deleteInstance();
        DeviceUserInterface::install (nullptr);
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
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<KorvelOscControl> oscControl;
    std::unique_ptr<KorvelMidiControl> midiControl;
};

START_JUCE_APPLICATION (KorvelApplication)
