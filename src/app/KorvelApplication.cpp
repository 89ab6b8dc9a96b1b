#include "app/KorvelApplication.h"

#include "app/EngineShutdown.h"
#include "core/Alerts.h"
#include "core/ApplicationVersion.h"
#include "core/ModelIDs.h"
#include "core/Singleton.h"
#include "core/ThemeColours.h"
#include "devices/DeviceManager.h"
#include "devices/gloves/GloveKinds.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OscDestinationManager.h"
#include "ui/look/Icons.h"

#include <cmath>

KorvelApplication::KorvelApplication (int oscControlPort)
    : oscControl (std::make_unique<KorvelOscControl> (oscControlPort))
{
    newVersionAvailable = false;

    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    AutoSaver::deleteOldAutoSaves();
    setDisplayScale ((float) settings.getPropertiesFile().getDoubleValue (IDs::UserInterfaceScale.toString(), 1.0));
    setTheme (settings.getPropertiesFile().getIntValue (IDs::UITheme.toString(), 0));

    if (auto* iconCache = ondo::Icons::getInstance())
    {
        const auto icons = ondo::Icons::getIconBaseFolder();
        iconCache->addIconFolder (icons.getChildFile ("material-symbols").getFullPathName());
        iconCache->addIconFolder (icons.getChildFile ("korvel-icons").getFullPathName());
    }
}

KorvelApplication::~KorvelApplication()
{
    // Windows still on the desktop must not keep drawing with a look-and-feel that is about to go.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

KorvelApplication* KorvelApplication::getApp() noexcept
{
    return dynamic_cast<KorvelApplication*> (juce::JUCEApplicationBase::getInstance());
}

const juce::String KorvelApplication::getApplicationVersion() { return ::getApplicationVersion(); }

void KorvelApplication::initialise (const juce::String&)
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
    askCrashReportConsent();
}

void KorvelApplication::askCrashReportConsent()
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
    spec.message = "Help us make Korvel better! Allow Korvel to send crash reports and related data to help diagnose "
                   "problems? This information will be used only for fixing bugs and crashes.";
    spec.buttons = { { "Yes, OK", yesOk }, { "No Thanks", noThanks } };

    Alerts::get().show (spec,
                        [] (int result)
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
                        });
}

void KorvelApplication::shutdown()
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

void KorvelApplication::systemRequestedQuit() { initiateShutdown(); }

void KorvelApplication::initiateShutdown()
{
    // The quit comes back through the device thread's queue: whatever was queued before it runs first.
    auto quitOnMessageThread = [] { juce::MessageManager::callAsync ([] { juce::JUCEApplicationBase::quit(); }); };

    if (auto* devices = DeviceManager::getInstanceWithoutCreating())
        devices->callOnDeviceThread (quitOnMessageThread);
    else
        quitOnMessageThread();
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
