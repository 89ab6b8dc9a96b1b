#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/look/TextBox.h"

/**
    The panel "Input" of the OSC interface's inspector: the editor of one
    OSC input's name, address, argument, kind and input set (or, for a
    qualifier set, its item names). Every edit goes straight into the node,
    without an undo step; with no input chosen it shows "None Selected".
*/
class OSCInputDetailsPanel : public InspectorPanelComponent
{
public:
    OSCInputDetailsPanel();

    /** Edits this OSCINPUT node from now on; an invalid tree hides every field. */
    void setInputTree (const juce::ValueTree& input);
    const juce::ValueTree& getInputTree() const noexcept { return inputTree; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 250; }

    RegularLabel nameLabel, addressLabel, inputSetLabel, argumentLabel, qualifierNamesLabel, typeLabel;
    TextBox nameBox { StyleNames::textBoxPrimary }, addressBox { StyleNames::textBoxPrimary },
        inputSetBox { StyleNames::textBoxPrimary }, qualifierNamesBox { StyleNames::textBoxPrimary };
    IntegerNumberBox argumentBox;
    juce::ComboBox typeBox;

private:
    juce::ValueTree inputTree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInputDetailsPanel)
};
