#pragma once

#include "engine/KorvelEngine.h" // the port chooser takes it as the engine whose ports it lists
#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"
#include "ui/look/MidiPortComboBox.h"
#include "ui/music/InstrumentInspectorComponent.h"
#include "ui/music/NoteMatrixEditPanel.h"
#include "ui/music/NoteMatrixMelodySelectionPanel.h"

#include <memory>
#include <vector>

/**
    The inspector page of a note matrix. Its header holds the name, mute and
    solo, the view chooser, whether notes end on a scene switch, "Re-trigger
    Notes" and the MIDI channel and port. Its body shows the current melody's
    inputs and movement range, the melody buttons and the note editor. Every
    setting is written straight to the node, outside the undo history.
*/
class NoteMatrixInspectorComponent : public InstrumentInspectorComponent,
                                     public juce::ValueTree::Listener
{
public:
    /** The page of a note matrix of a scene of the engine. */
    NoteMatrixInspectorComponent (KorvelEngine& engine, const juce::ValueTree& noteMatrixTree,
                                  const SignalMonitor& signalMonitor);
    ~NoteMatrixInspectorComponent() override;

    static constexpr int numMelodies = NoteMatrix::numMelodies;

    /** Shows that melody's panels and edits its notes; an index without a melody shows none and edits on. */
    void selectMelody (int index);

    void layoutHeaderContent (juce::Rectangle<int> area) override;
    bool shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel) override;
    void inputDropped (const juce::DragAndDropTarget::SourceDetails& details) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

    // What tests look at.
    int getCurrentMelody() const noexcept { return currentMelody; }
    IconButton& getEndNotesButton() noexcept { return endNotesButton; }
    juce::TextButton& getRetriggerButton() noexcept { return retriggerButton; }
    juce::ComboBox& getChannelBox() noexcept { return channelBox; }
    MidiOutputComboBox& getPortBox() noexcept { return portBox; }
    PanelLabel& getToPortLabel() noexcept { return toPortLabel; }
    const std::vector<std::shared_ptr<InputCombinationPanel>>& getMelodyInputPanels() const noexcept
    {
        return melodyInputPanels;
    }
    const std::vector<std::shared_ptr<MovementDisplayPanel>>& getMelodyRangePanels() const noexcept
    {
        return melodyRangePanels;
    }
    NoteMatrixMelodySelectionPanel& getSelectionPanel() noexcept { return *selectionPanel; }
    NoteMatrixEditPanel& getEditPanel() noexcept { return *editPanel; }

private:
    static constexpr int channelTooltip = 56, portTooltip = 57;

    void applyParameterDrivenStates();

    IconButton endNotesButton;
    juce::ComboBox channelBox;
    PanelLabel toPortLabel;
    MidiOutputComboBox portBox { engine };
    juce::TextButton retriggerButton;
    std::vector<std::shared_ptr<InputCombinationPanel>> melodyInputPanels;
    std::vector<std::shared_ptr<MovementDisplayPanel>> melodyRangePanels;
    std::shared_ptr<NoteMatrixMelodySelectionPanel> selectionPanel;
    std::shared_ptr<NoteMatrixEditPanel> editPanel;
    int currentMelody = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteMatrixInspectorComponent)
};
