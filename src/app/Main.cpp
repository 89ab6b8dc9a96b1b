#include "app/MainWindow.h"
#include "devices/DeviceManager.h"
#include "outputs/MidiOutputManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The application object: owns the main window and shuts the engine down on quit. */
class KorvelApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Korvel"; }
    const juce::String getApplicationVersion() override { return "2.0.5"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        DeviceManager::getInstance();
        mainWindow = std::make_unique<MainWindow> (getApplicationName());
        MidiOutputManager::getInstance()->openVirtualPort();
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        DeviceManager::deleteInstance();
        MidiOutputManager::deleteInstance(); // after the device thread, its only sender, has stopped
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (KorvelApplication)
