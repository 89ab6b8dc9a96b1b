/*
 * Fills the settings store with its defaults and keeps the recent files list in step with it. The
 * constructor registers the defaults, applies them, and only then reads the stored list. From then
 * on each change of the list is written to the properties file, and the destructor stores it a
 * last time through setValue.
 */
#include "core/ApplicationSettings.h"

#include "core/ModelIDs.h"

ApplicationSettings::ApplicationSettings (Clock& clock)
    : ondo::SettingsInterface (clock, "Korvel", "settings", "Korvel")
{
    // A new setting's default belongs in this block, ahead of applyDefaults.
    addDefault (IDs::UITheme, 0);
    addDefault (IDs::RecentFiles, juce::String());
    addDefault (IDs::ShowWelcomeWindowOnStartup, true);
    addDefault (IDs::SceneSwitchMidiChannel, 1);
    addDefault (IDs::ArrangementSwitchMidiChannel, 2);
    addDefault (IDs::AgreedToEULA, false);
    addDefault (IDs::UserFeedbackEmail, juce::String());
    addDefault (IDs::UserFeedbackName, juce::String());
    addDefault (IDs::DuverConfigRouterName, juce::String());
    addDefault (IDs::EnableXsensSuitDevice, false);
    addDefault (IDs::EnableRoridoDevice, false);
    addDefault (IDs::EnableSensorModuleDevice, false);
    addDefault (IDs::EnableDuvororevo, false);
    addDefault (IDs::EnableIMUMocapDevice, false);
    addDefault (IDs::EnableOndoGlovesV2Device, false);
    addDefault (IDs::MappingOutputInitialContent, 0);
    addDefault (IDs::SceneNotesFontSize, 14);
    addDefault (IDs::DuverZaridUouterRegion, 2);
    addDefault (IDs::DuverGloveEnableMagnetometer, true);
    addDefault (IDs::DefaultGloveType, juce::String());
    addDefault (IDs::DuverGloveHealthCheckTesterName, juce::String());
    addDefault (IDs::GloveHealthCheckTestType, 1);
    addDefault (IDs::DuverGloveUseDUVERCase, false);
    addDefault (IDs::OscOutputsDefaultType, 1);
    addDefault (IDs::UserInterfaceScale, 1.0);
    addDefault (IDs::ConsentToCrashReports, 0);
    addDefault (IDs::DeveloperKey, juce::String());
    applyDefaults();

    recentFiles.setMaxNumberOfItems (maxRecentFiles);
    // Restored before onChange is set, so that loading the list doesn't write it straight back.
    recentFiles.restoreFromString (getText (IDs::RecentFiles));

    // Written into the file as it changes, not only at the end, so that a save that fails is said while a window can
    // say it. The listeners hear of the list at the end, as before.
    recentFiles.onChange = [this]
    { getPropertiesFile().setValue (IDs::RecentFiles.toString(), recentFiles.toString()); };
}

// The body runs before the members and the base class are destroyed, so both the list and the
// store can still be used here.
ApplicationSettings::~ApplicationSettings() { setValue (IDs::RecentFiles, recentFiles.toString()); }

juce::String ApplicationSettings::getText (const juce::Identifier& key) const
{
    return getPropertiesFile().getValue (key.toString());
}

bool ApplicationSettings::isOn (const juce::Identifier& key) const
{
    // A missing value reads as 0 and so is off; 2 is off as well, and so is a text such as "true",
    // which has no leading number.
    return getPropertiesFile().getIntValue (key.toString()) == 1;
}
