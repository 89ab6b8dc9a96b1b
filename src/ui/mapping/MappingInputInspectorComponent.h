#pragma once

#include "ui/InspectorComponent.h"
#include "ui/mapping/EventDisplayPanel.h"
#include "ui/mapping/InputCombinationPanel.h"
#include "ui/mapping/MovementDisplayPanel.h"

#include <memory>

class KorvelEngine;

/**
    The inspector page of one mapping input: its name as the editable title,
    an "Auto Name" switch, and beside the "Inputs" panel either the event or
    the movement settings, whichever the node's type calls for, swapped as
    soon as the type changes. A title edit that changes the name ends
    auto-naming; the name itself is undoable, the switch is not.
*/
class MappingInputInspectorComponent : public InspectorComponent,
                                       public juce::ValueTree::Listener,
                                       public juce::Label::Listener,
                                       public juce::Button::Listener
{
public:
    /** The panels show the signal monitor of the engine the input runs in, which outlives the page. */
    /** The page of an input of a scene of the engine. */
    MappingInputInspectorComponent (KorvelEngine& engine, juce::ValueTree& mappingInput, SignalMonitor& signalMonitor);
    ~MappingInputInspectorComponent() override;

    void layoutHeaderContent (juce::Rectangle<int> area) override;
    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel) override;

    /** Hands a device-input description to the "Inputs" panel, as a drop there would. */
    void itemDropped (const juce::DragAndDropTarget::SourceDetails& details);

    InputCombinationPanel& getInputsPanel() noexcept { return *inputsPanel; }
    EventDisplayPanel& getEventPanel() noexcept { return *eventPanel; }
    MovementDisplayPanel& getMovementPanel() noexcept { return *movementPanel; }
    juce::TextButton& getAutoNameButton() noexcept { return autoNameButton; }
    juce::ValueTree getValueTree() const { return tree; }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;

    void editorShown (juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden (juce::Label* label, juce::TextEditor& editor) override;
    void labelTextChanged (juce::Label*) override {}

    void buttonClicked (juce::Button* button) override;

    static constexpr int autoNameButtonWidth = 68;

private:
    KorvelEngine& engine;

    void refresh();

    juce::ValueTree tree;
    std::shared_ptr<InputCombinationPanel> inputsPanel;
    std::shared_ptr<MovementDisplayPanel> movementPanel;
    std::shared_ptr<EventDisplayPanel> eventPanel;
    juce::TextButton autoNameButton;
    juce::String titleWhenEditorOpened;
    int type = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingInputInspectorComponent)
};
