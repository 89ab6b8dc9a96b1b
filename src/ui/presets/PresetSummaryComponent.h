#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Preset;

/** The preset browser's panel beside its table: the details of the preset selected last. */
class PresetSummaryComponent : public juce::Component
{
public:
    PresetSummaryComponent();

    /** Shows the preset's texts (copied: no hold on it is kept); an empty pointer changes nothing. */
    void setPreset (const std::shared_ptr<Preset>& preset);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;

    juce::String getTitleText() const { return summaryTitle.getText(); }
    juce::String getCreatorText() const { return creatorText.getText(); }
    juce::String getDevicesText() const { return devicesText.getText(); }
    juce::String getRequirementsText() const { return requirementsText.getText(); }
    juce::String getDescriptionText() const { return descriptionText.getText(); }

private:
    BoldLabel summaryTitle;
    PanelLabel creatorHeading;
    BoldLabel creatorText;
    PanelLabel devicesHeading;
    BoldLabel devicesText;
    PanelLabel requirementsHeading;
    BoldLabel requirementsText;
    PanelLabel descriptionHeading;
    juce::TextEditor descriptionText;
    bool hasPreset = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSummaryComponent)
};
