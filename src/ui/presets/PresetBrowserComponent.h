#pragma once

#include "presets/Preset.h"
#include "ui/presets/PresetSearchComponent.h"
#include "ui/presets/PresetSummaryComponent.h"
#include "ui/presets/PresetTableListBoxModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class Engine;

/**
    The "Presets" window: every usable preset of the core and user libraries
    in a sortable table, narrowed by a device filter, a creator filter and a
    free-text search, with the selected preset's summary beside it, listed
    once the libraries have been read off the message thread. It imports
    preset files into the user's library, deletes user presets and loads the
    chosen preset into the project, closing its window once loaded.
*/
class PresetBrowserComponent : public juce::Component
{
public:
    /** Browses the presets to load into the engine, asking through its choosers and alerts. */
    explicit PresetBrowserComponent (Engine& engine);
    ~PresetBrowserComponent() override;

    /**
        Reads both libraries again, off the message thread, and once read
        refills the filter boxes and shows the presets that pass the filters.
    */
    void refreshPresetList();

    /** Shows every preset and fills both filter boxes with what the presets hold. */
    void fillFilterBoxes();

    /** Shows the presets that pass the filters and the search, in library order. */
    void applyFilters();

    /** Sorts the shown presets by a column's text. */
    void sortShownPresets (int columnId, bool forwards);

    /** Asks, then deletes a user preset's file; a preset whose file stays keeps its row. */
    void deletePreset (std::shared_ptr<Preset> preset);

    /** Copies a chosen preset file into the user's library and reads the libraries again. */
    void importPreset();

    void loadSelectedPreset();

    /** Loads the preset; the window closes once it is in the project. */
    void loadPreset (std::shared_ptr<Preset> preset);

    /** Shows the preset in the summary and makes it the one Load loads. */
    void selectPreset (std::shared_ptr<Preset> preset);

    const std::vector<std::shared_ptr<Preset>>& getShownPresets() const noexcept { return shownPresets; }
    const std::vector<std::shared_ptr<Preset>>& getAllPresets() const noexcept { return allPresets; }
    const std::shared_ptr<Preset>& getSelectedPreset() const noexcept { return selectedPreset; }

    juce::TableListBox& getTable() noexcept { return table; }
    PresetSummaryComponent& getSummary() noexcept { return summaryComponent; }
    juce::ComboBox& getDeviceFilterBox() noexcept { return deviceFilterBox; }
    juce::ComboBox& getCreatorFilterBox() noexcept { return creatorFilterBox; }
    PresetSearchComponent& getSearchComponent() noexcept { return searchComponent; }
    juce::TextButton& getLoadButton() noexcept { return loadButton; }
    juce::TextButton& getImportButton() noexcept { return importButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

private:
    Engine& engine;

    void contentChanged();

    std::vector<std::shared_ptr<Preset>> shownPresets;
    PresetTableListBoxModel tableModel { *this };
    juce::TableListBox table;
    PresetSummaryComponent summaryComponent;
    juce::ComboBox deviceFilterBox, creatorFilterBox;
    PresetSearchComponent searchComponent;
    juce::TextButton loadButton;
    std::vector<std::shared_ptr<Preset>> allPresets;
    std::shared_ptr<Preset> selectedPreset;
    juce::TextButton importButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};
