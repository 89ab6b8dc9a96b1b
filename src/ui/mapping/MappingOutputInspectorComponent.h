#pragma once

#include "ui/InspectorComponent.h"
#include "ui/look/NumberBox.h"
#include "ui/mapping/OutputFormatSelectorPanel.h"
#include "ui/mapping/OutputListPanel.h"
#include "ui/mapping/OutputSettingsPanel.h"

class KorvelEngine;

/**
    The inspector page of one mapping output: its name, mute and solo, the
    value it sends as initialiser or exit message (or at once, by "Send
    Value"), and three panels: the kinds of output to add, its outputs, and
    the settings of the output chosen there.
*/
class MappingOutputInspectorComponent : public InspectorComponent,
                                        public juce::ValueTree::Listener,
                                        public juce::Button::Listener,
                                        public juce::DragAndDropContainer
{
public:
    /** The page of an output of a scene of the engine. */
    MappingOutputInspectorComponent (KorvelEngine& engine, juce::ValueTree& mappingOutput);
    ~MappingOutputInspectorComponent() override;

    void inspectorWasShown() override;
    void layoutHeaderContent (juce::Rectangle<int> area) override;
    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent>) override { return true; }

    /** The index of the output to show, -1 for none; posted by the output list. */
    void handleCommandMessage (int outputIndex) override;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void buttonClicked (juce::Button*) override;

    // What tests drive, as a person would.
    OutputFormatSelectorPanel& getKindPanel() noexcept { return *kindPanel; }
    OutputListPanel& getOutputListPanel() noexcept { return *outputListPanel; }
    OutputSettingsPanel& getSettingsPanel() noexcept { return *settingsPanel; }
    juce::TextButton& getInitialiserButton() noexcept { return initialiserButton; }
    juce::TextButton& getExitMessageButton() noexcept { return exitMessageButton; }
    juce::TextButton& getSendValueButton() noexcept { return sendValueButton; }
    FloatNumberBox& getValueBox() noexcept { return valueBox; }

private:
    KorvelEngine& engine;

    /** Flips Initialiser or ExitMessage, undoably; turning either on is refused while a scene switch is held. */
    void toggleFlag (const juce::Identifier& property);

    juce::ValueTree tree;
    std::shared_ptr<OutputListPanel> outputListPanel;
    std::shared_ptr<OutputFormatSelectorPanel> kindPanel;
    std::shared_ptr<OutputSettingsPanel> settingsPanel;
    juce::TextButton initialiserButton, exitMessageButton, sendValueButton;
    FloatNumberBox valueBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingOutputInspectorComponent)
};
