#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/music/MusicalElementSelectionButton.h"

/**
    The "Melody" panel of the note matrix's inspector page: the twelve
    melodies as numbered buttons in two columns. The current melody's button
    is outlined and an empty melody's number is dimmed; clicking a button
    makes its melody the current one.
*/
class NoteMatrixMelodySelectionPanel : public InspectorPanelComponent,
                                       public juce::ValueTree::Listener
{
public:
    explicit NoteMatrixMelodySelectionPanel (const juce::ValueTree& noteMatrixTree);
    ~NoteMatrixMelodySelectionPanel() override;

    static constexpr int numMelodies = 12;

    /** Dims the number of every melody without notes. */
    void updateEmptyFlags();

    MusicalElementSelectionButton& getMelodyButton (int index) { return *melodyButtons[index]; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 100; }

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;

private:
    void updateSelection();

    juce::ValueTree tree;
    juce::OwnedArray<MusicalElementSelectionButton> melodyButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteMatrixMelodySelectionPanel)
};
