#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor of a scene switch output: which scene of the arrangement that
    holds the output it switches to. It does not follow the node: a change
    made elsewhere shows when the node is bound again. Only a choice the user
    makes is written.
*/
class SceneSwitchOutputComponent : public juce::Component,
                                   public juce::ComboBox::Listener
{
public:
    SceneSwitchOutputComponent();
    ~SceneSwitchOutputComponent() override;

    /** Binds the editor to a SCENESWITCHOUTPUT node and shows its scene. */
    void setOutputTree (juce::ValueTree node);

    /** Lists the titled scenes of the arrangement holding the node, by their 1-based position. */
    void refreshSceneList();

    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;

    // What tests drive, as a person would through the controls.
    juce::ComboBox& getSceneChooser() noexcept { return sceneChooser; }
    PanelLabel& getSceneLabel() noexcept { return sceneLabel; }

private:
    PanelLabel sceneLabel;
    juce::ComboBox sceneChooser;
    juce::ValueTree node;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SceneSwitchOutputComponent)
};
