#pragma once

#include "music/ChordMachine.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/RotaryDial.h"
#include "ui/music/MidiNoteSelectorComponent.h"

#include <memory>
#include <vector>

class KorvelEngine;

/**
    The chord editor of the chord machine's inspector page: the notes of the
    chord that CurrentChord points at on a piano keyboard, its velocity and
    note spread on two dials, and Test, Clear, Copy, Paste and transposition
    by a semitone or an octave. The keyboard's state on channel 1 is the
    chord: every key switched on or off there becomes a NOTE added to or
    removed from the chord's NOTELIST. The title names the chord.
*/
class ChordEditingPanel : public InspectorPanelComponent,
                          public juce::MidiKeyboardState::Listener,
                          public juce::Button::Listener,
                          public juce::ValueTree::Listener,
                          public ChordMachine::Listener
{
public:
    /** Edits a chord machine of the engine's current arrangement. */
    ChordEditingPanel (KorvelEngine& engine, const juce::ValueTree& chordMachineTree);
    ~ChordEditingPanel() override;

    /** Looks the tree's chord machine up in the current arrangement and listens to its live parameter values. */
    void attachToChordMachine();

    /** The chord machine the panel listens to, while it lives; nullptr when none was found. */
    std::shared_ptr<ChordMachine> getChordMachine() const noexcept { return chordMachine.lock(); }

    void setChordIndex (int index);
    int getChordIndex() const noexcept { return chordIndex; }

    /** Shows the chord's notes on the keyboard and binds the dials to its properties. */
    void loadChord (const juce::ValueTree& chord);

    /** Names the chord from the keyboard's notes, stores the names and retitles the panel. */
    void updateChordName();

    /** Asks the chord machine to play the current chord once. */
    void sendChord();

    /** Moves every note by the steps; notes that would leave 0-127 are dropped. Then plays the chord. */
    void transposeChord (int steps);

    void copyChord();

    /** Adds the copied notes to the chord: the result is the union of both. */
    void pasteChord();

    /** Asks "Clear Chord" first; OK removes every note. */
    void clearChord();

    /** While driven, a dial shows the parameter's live value and edits nothing. */
    void setParameterDrivenByInput (const juce::Identifier& parameterId, bool driven);

    MidiNoteSelectorComponent& getNoteSelector() noexcept { return noteSelector; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    RotaryDial& getVelocityDial() noexcept { return velocityDial; }
    RotaryDial& getNoteSpreadDial() noexcept { return noteSpreadDial; }

    //==============================================================================
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 470; }

    void buttonClicked (juce::Button* button) override;
    void handleNoteOn (juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void parameterValueChanged (const juce::Identifier& parameterId, float value) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

private:
    KorvelEngine& engine;

    juce::ValueTree currentChord() const;
    juce::Array<int> selectedNotes() const;

    juce::ValueTree tree;
    juce::MidiKeyboardState keyboardState;
    MidiNoteSelectorComponent noteSelector { keyboardState, juce::KeyboardComponentBase::horizontalKeyboard };
    PanelLabel noteSpreadLabel, velocityLabel, semitoneLabel, octaveLabel;
    juce::TextButton testButton { "Test" }, clearButton { "Clear" }, semitoneUpButton { "+1" },
        semitoneDownButton { "-1" }, octaveUpButton { "+1" }, octaveDownButton { "-1" }, copyButton { "Copy" },
        pasteButton { "Paste" };
    RotaryDial velocityDial, noteSpreadDial;
    bool velocityDriven = false, noteSpreadDriven = false;
    std::weak_ptr<ChordMachine> chordMachine;
    int chordIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordEditingPanel)
};
