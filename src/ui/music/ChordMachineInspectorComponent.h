#pragma once

#include "core/Clock.h"
#include "engine/KorvelEngine.h" // the port chooser takes it as the engine whose ports it lists
#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"
#include "ui/look/MidiPortComboBox.h"
#include "ui/music/ChordEditingPanel.h"
#include "ui/music/ChordSelectionPanel.h"
#include "ui/music/InputEventThresholdPanel.h"
#include "ui/music/InstrumentInspectorComponent.h"

#include <memory>
#include <vector>

/**
    The inspector page of a chord machine. Its header holds the name, mute and
    solo, the view chooser, the play mode (Trigger or Gate), whether chords end
    on a scene switch, "Stop all chords" and the MIDI channel and port. Its
    body shows the current chord's inputs and event graph, the chord buttons
    and the chord editor. Every setting is written straight to the node,
    outside the undo history.
*/
class ChordMachineInspectorComponent : public InstrumentInspectorComponent,
                                       public juce::Button::Listener,
                                       public juce::ValueTree::Listener,
                                       private ClockTimer
{
public:
    /** The page of a chord machine of a scene of the engine. */
    ChordMachineInspectorComponent (KorvelEngine& engine, const juce::ValueTree& chordMachineTree,
                                    const SignalMonitor& signalMonitor);
    ~ChordMachineInspectorComponent() override;

    static constexpr int numChords = ChordMachine::numChords;
    static constexpr int graphIntervalMs = 50;

    /** Shows "Gate" for 1 and "Trigger" for 0; any other mode leaves the text as it is. */
    void updateModeButton (int mode);

    void layoutHeaderContent (juce::Rectangle<int> area) override;
    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel) override;
    void inputDropped (const juce::DragAndDropTarget::SourceDetails& details) override;

    void buttonClicked (juce::Button* button) override;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // What tests look at.
    int getCurrentChordIndex() const noexcept { return currentChordIndex; }
    juce::TextButton& getModeButton() noexcept { return modeButton; }
    juce::TextButton& getStopAllChordsButton() noexcept { return stopAllButton; }
    IconButton& getEndChordsButton() noexcept { return endChordsButton; }
    juce::ComboBox& getChannelChooser() noexcept { return channelChooser; }
    MidiOutputComboBox& getPortChooser() noexcept { return portChooser; }
    PanelLabel& getModeLabel() noexcept { return modeLabel; }
    PanelLabel& getToPortLabel() noexcept { return toPortLabel; }
    const std::vector<std::shared_ptr<InputCombinationPanel>>& getInputPanels() const noexcept { return inputPanels; }
    const std::vector<std::shared_ptr<InputEventThresholdPanel>>& getThresholdPanels() const noexcept
    {
        return thresholdPanels;
    }
    ChordSelectionPanel& getSelectionPanel() noexcept { return *selectionPanel; }
    ChordEditingPanel& getEditingPanel() noexcept { return *editingPanel; }

    /** Feeds the current chord's graph once from the machine's trigger values, as the 50 ms timer does. */
    void timerCallback() override;

private:
    static constexpr int modeTooltip = 2, nameTooltip = 3, stopAllTooltip = 18, channelTooltip = 56, portTooltip = 57,
                         endChordsTooltip = 121;

    void applyParameterDrivenStates();

    int currentChordIndex = 0;
    PanelLabel toPortLabel;
    MidiOutputComboBox portChooser { engine };
    juce::ComboBox channelChooser;
    juce::TextButton modeButton;
    IconButton endChordsButton;
    PanelLabel modeLabel;
    juce::TextButton stopAllButton { "Stop all chords" };
    std::vector<std::shared_ptr<InputCombinationPanel>> inputPanels;
    std::vector<std::shared_ptr<InputEventThresholdPanel>> thresholdPanels;
    std::shared_ptr<ChordSelectionPanel> selectionPanel;
    std::shared_ptr<ChordEditingPanel> editingPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordMachineInspectorComponent)
};
