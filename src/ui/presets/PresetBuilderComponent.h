#pragma once

#include "presets/Preset.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The form that completes a new preset (its name, creator and description)
    and saves it as a ".preset" file in the user's preset library. Shown in
    the "Create Preset" tool window.
*/
class PresetBuilderComponent : public juce::Component
{
public:
    explicit PresetBuilderComponent (std::shared_ptr<Preset> presetToBuild);

    void resized() override;

    /** Saves the preset under its name; false, after telling the user why, when it cannot. */
    bool save();

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::TextEditor& getCreatorEditor() noexcept { return creatorEditor; }
    juce::TextEditor& getDescriptionEditor() noexcept { return descriptionEditor; }
    juce::Button& getSaveButton() noexcept { return saveButton; }

private:
    std::shared_ptr<Preset> preset;
    juce::Label nameLabel { {}, "Name" }, creatorLabel { {}, "Creator" }, descriptionLabel { {}, "Description" };
    juce::TextEditor nameEditor { "Name" }, creatorEditor { "Creator" }, descriptionEditor { "Description" };
    juce::TextButton saveButton { "Save" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBuilderComponent)
};
