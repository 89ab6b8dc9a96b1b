#pragma once

#include "presets/Preset.h"
#include "ui/look/Labels.h"
#include "ui/look/TextBox.h"
#include "ui/presets/ProjectFileListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The form that describes a preset whose scenes and devices are already in
    it: name, creator, requirements, tags, attached files and description. Save
    checks the required texts, writes them into the preset and hands it to the
    preset writer, which asks where to store the file; the window closes once
    it is written. Shown in the "Create Preset" tool window.
*/
class PresetBuilderComponent : public juce::Component,
                               private juce::Button::Listener
{
public:
    /** Builds the preset, asking through the engine's choosers and alerts. */
    PresetBuilderComponent (Engine& engine, std::shared_ptr<Preset> presetToBuild);
    ~PresetBuilderComponent() override;

    /** Checks, stores the texts in the preset and starts the writer; the window closes once the file is written. */
    void save();

    /** Names "Arturia Analog Lab" among the requirements, once. */
    void addAnalogLabRequirement();

    void paint (juce::Graphics& g) override;
    void resized() override;

    const std::shared_ptr<Preset>& getPreset() const noexcept { return preset; }
    TextBox& getNameBox() noexcept { return nameBox; }
    TextBox& getCreatorBox() noexcept { return creatorBox; }
    TextBox& getDevicesBox() noexcept { return devicesBox; }
    TextBox& getRequirementsBox() noexcept { return requirementsBox; }
    TextBox& getTagsBox() noexcept { return tagsBox; }
    juce::TextEditor& getDescriptionEditor() noexcept { return descriptionEditor; }
    ProjectFileListComponent& getAttachmentList() noexcept { return attachmentList; }
    juce::Button& getSaveButton() noexcept { return saveButton; }

private:
    Engine& engine;

    void buttonClicked (juce::Button* button) override;

    std::shared_ptr<Preset> preset;
    RegularLabel titleLabel, nameLabel;
    TextBox nameBox;
    RegularLabel creatorLabel;
    TextBox creatorBox;
    RegularLabel devicesLabel;
    TextBox devicesBox, requirementsBox;
    RegularLabel requirementsLabel;
    TextBox tagsBox;
    RegularLabel tagsLabel, descriptionLabel, attachmentsLabel;
    juce::TextEditor descriptionEditor;
    ProjectFileListComponent attachmentList { engine };
    juce::TextButton saveButton;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetBuilderComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBuilderComponent)
};
