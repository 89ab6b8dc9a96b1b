#include "app/EngineBinding.h"
#include "app/EngineShutdown.h"
#include "app/MainWindow.h"
#include "core/ApplicationSettings.h"
#include "core/ApplicationVersion.h"
#include "core/ModelIDs.h"
#include "core/Singleton.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/GloveKinds.h"
#include "model/AutoSaver.h"
#include "model/Project.h"
#include "outputs/KorvelMidiControl.h"
#include "outputs/KorvelOscControl.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "ui/WindowAlerts.h"
#include "ui/devices/GloveTypeDialog.h"
#include "ui/devices/WindowDeviceUserInterface.h"
#include "ui/look/Icons.h"
#include "ui/look/KorvelLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: owns the settings, the open project, its auto-saver, the main window and the remote
 * controls. */
class KorvelApplication final : public juce::JUCEApplication
{
public:
    KorvelApplication()
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        AutoSaver::deleteOldAutoSaves();
        setTheme (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString(), 0));

        const auto icons = ondo::Icons::getIconBaseFolder();
        ondo::Icons::getInstance()->addIconFolder (icons.getChildFile ("material-symbols").getFullPathName());
        ondo::Icons::getInstance()->addIconFolder (icons.getChildFile ("korvel-icons").getFullPathName());
    }

    ~KorvelApplication() override { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    const juce::String getApplicationName() override { return "Korvel"; }
    const juce::String getApplicationVersion() override { return ::getApplicationVersion(); }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        Alerts::install (&windowAlerts);
        DeviceUserInterface::install (&deviceUserInterface);
        registerGloveKinds();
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

    /** Switches the whole program to the dark (0) or the light (1) theme and keeps the choice. */
    void setTheme (int index) { ::setTheme (index, lookAndFeel, settings); }

private:
    // Constructed first, before any window, and gone after the last.
    KorvelLookAndFeel lookAndFeel;
    // Constructed before anything reads a setting.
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
