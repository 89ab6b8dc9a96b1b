#pragma once

#include "core/RecentFiles.h"
#include "core/SettingsInterface.h"

/**
    The settings of this application: the store "Korvel/Korvel.settings" with
    its 27 defaults, and the list of recently opened project files. The
    application object owns one and provides it to its engine while both exist.
*/
class ApplicationSettings : public ondo::SettingsInterface
{
public:
    static constexpr int maxRecentFiles = 10;

    /** The store; it saves a change a while later by the clock, which must outlive it. */
    explicit ApplicationSettings (Clock& clock);
    ~ApplicationSettings();

    RecentFiles& getRecentFiles() noexcept { return recentFiles; }

    /** The text of a setting, or the empty text when it is missing. */
    juce::String getText (const juce::Identifier& key) const;

    /** A switch counts as on only when its integer value is exactly 1. */
    bool isOn (const juce::Identifier& key) const;

private:
    RecentFiles recentFiles;

    JUCE_DECLARE_NON_COPYABLE (ApplicationSettings)
};
