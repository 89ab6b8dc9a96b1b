#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/music/MusicalElementSelectionButton.h"

/**
    The "Chord" panel of the chord machine's inspector page: the twelve chords
    as buttons in two columns, each showing the chord's short name or its
    number. The current chord's button is outlined and the one last played is
    filled; clicking a button makes its chord the current one.
*/
class ChordSelectionPanel : public InspectorPanelComponent,
                            public juce::Button::Listener,
                            public juce::ValueTree::Listener
{
public:
    explicit ChordSelectionPanel (const juce::ValueTree& chordMachineTree);
    ~ChordSelectionPanel() override;

    static constexpr int numChords = 12;

    void setButtonText (int index, const juce::String& text);

    MusicalElementSelectionButton& getChordButton (int index) { return *chordButtons[index]; }
    juce::TextButton& getStopAllChordsButton() noexcept { return stopAllChordsButton; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 170; }

    void buttonClicked (juce::Button* button) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    juce::ValueTree tree;
    juce::OwnedArray<MusicalElementSelectionButton> chordButtons;
    juce::TextButton stopAllChordsButton { "Stop All Chords" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordSelectionPanel)
};
