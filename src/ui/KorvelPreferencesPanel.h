#pragma once

#include "core/SettingsInterface.h"
#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <unordered_map>

/**
    The content of the "Preferences" window: four application settings as
    choice lists in two sections. A choice the user makes is stored at once;
    what the panel shows when it opens is never written back, so opening it
    changes no setting. The settings' users read them when they next need them.
*/
class KorvelPreferencesPanel final : public juce::Component
{
public:
    explicit KorvelPreferencesPanel (ondo::SettingsInterface& settingsToUse);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Row and section keys. */
    enum Key
    {
        generalSection = 0,
        gloveSection = 2,
        initialContentRow = 0,
        oscDefaultTypeRow = 1,
        gloveTypeRow = 4,
        crashReportingRow = 5
    };

    /** The choice list of a row, or nullptr for a key without a row. */
    juce::ComboBox* getComboBox (int rowKey) const;

    static constexpr int initialWidth = 400, initialHeight = 500;
    static constexpr int bandHeight = 20, gap = 10, comboWidth = 130, captionGap = 20;

private:
    struct PreferencesRow
    {
        std::unique_ptr<PanelLabel> caption;
        std::shared_ptr<juce::ComboBox> control;
    };

    void addSection (int key, const juce::String& title);
    std::shared_ptr<juce::ComboBox> addRow (int key, const juce::String& caption);
    void layoutSection (int key, juce::Rectangle<int>& area);
    void layoutRow (int key, juce::Rectangle<int>& area);

    /** Shows the stored value, then stores each later choice of the user. */
    void attach (int key, int shownItemId, std::function<juce::var (juce::ComboBox&)> valueToStore,
                 const juce::Identifier& setting);

    ondo::SettingsInterface& settings;
    std::unordered_map<int, std::unique_ptr<PanelLabel>> sections;
    std::unordered_map<int, PreferencesRow> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelPreferencesPanel)
};
