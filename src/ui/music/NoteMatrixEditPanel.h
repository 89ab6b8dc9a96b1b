#pragma once

#include "music/NoteMatrix.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/look/RotaryDial.h"
#include "ui/music/MidiNoteSelectorComponent.h"

#include <memory>
#include <vector>

class KorvelEngine;

/**
    The "Edit" panel of the note matrix's inspector page: the notes of one
    melody on a piano keyboard (a key is down exactly while the melody holds
    that note), its velocity, note length and note order, transposition by a
    semitone or an octave, and Test, Clear, Copy and Paste. While the note
    matrix plays, the note just played is highlighted; while a parameter is
    driven by an input, its control shows the live value instead of the
    melody's. None of its edits is an undo step.
*/
class NoteMatrixEditPanel : public InspectorPanelComponent,
                            public juce::MidiKeyboardState::Listener,
                            public NoteMatrix::Listener
{
public:
    /** Edits a note matrix of the engine's current arrangement. */
    explicit NoteMatrixEditPanel (KorvelEngine& engine);
    ~NoteMatrixEditPanel() override;

    /** Edits this melody from now on. */
    void setMelody (const juce::ValueTree& melodyTree);
    const juce::ValueTree& getMelody() const noexcept { return melody; }

    /** Looks the melody's note matrix up in the current arrangement and listens to what it plays. */
    void attachToNoteMatrix();

    /** Shows the melody's notes on the keyboard. */
    void refreshKeyboard();

    /** The melody's notes, with their creation times, become the clipboard. */
    void copyNotes();

    /** Replaces the melody's notes by the clipboard's, moved by the offset; notes leaving 0-127 are dropped. */
    void pasteNotes (int offset);

    /** Moves every note by the steps, keeping its creation time; the clipboard keeps the notes as they were. */
    void transposeNotes (int steps);

    /** Asks "Clear Notes" first; OK removes every note. */
    void clearNotes();

    /** While driven, the velocity dial or the note length box shows the parameter's live value and edits nothing. */
    void setParameterDrivenByInput (const juce::Identifier& parameterId, bool driven);

    // What tests look at.
    MidiNoteSelectorComponent& getKeyboard() noexcept { return keyboard; }
    juce::MidiKeyboardState& getKeyboardState() noexcept { return keyboardState; }
    RotaryDial& getVelocityDial() noexcept { return velocityDial; }
    IntegerNumberBox& getNoteLengthBox() noexcept { return noteLengthBox; }
    juce::ComboBox& getNoteOrderBox() noexcept { return noteOrderBox; }
    juce::TextButton& getTestButton() noexcept { return testButton; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getCopyButton() noexcept { return copyButton; }
    juce::TextButton& getPasteButton() noexcept { return pasteButton; }
    juce::TextButton& getSemitoneUpButton() noexcept { return semitoneUpButton; }
    juce::TextButton& getSemitoneDownButton() noexcept { return semitoneDownButton; }
    juce::TextButton& getOctaveUpButton() noexcept { return octaveUpButton; }
    juce::TextButton& getOctaveDownButton() noexcept { return octaveDownButton; }
    PanelLabel& getSemitoneLabel() noexcept { return semitoneLabel; }
    PanelLabel& getOctaveLabel() noexcept { return octaveLabel; }
    PanelLabel& getVelocityLabel() noexcept { return velocityLabel; }
    PanelLabel& getNoteLengthLabel() noexcept { return noteLengthLabel; }
    bool isAttached() const noexcept { return ! noteMatrix.expired(); }

    //==============================================================================
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 500; }

    void handleNoteOn (juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int channel, int note, float velocity) override;
    void notePlayed (int noteNumber) override;
    void parameterValueChanged (const juce::Identifier& parameterId, float value) override;

private:
    KorvelEngine& engine;

    static constexpr int noteLengthTooltip = 86, velocityTooltip = 87, semitoneTooltip = 88, octaveTooltip = 89,
                         keyboardTooltip = 90;

    void bindVelocity();
    void bindNoteLength();

    juce::ValueTree melody;
    juce::TextButton semitoneUpButton { "+1" }, semitoneDownButton { "-1" }, octaveUpButton { "+1" },
        octaveDownButton { "-1" }, testButton { "Test" }, clearButton { "Clear" }, copyButton { "Copy" },
        pasteButton { "Paste" };
    PanelLabel semitoneLabel, octaveLabel, velocityLabel, noteLengthLabel;
    RotaryDial velocityDial;
    IntegerNumberBox noteLengthBox;
    juce::ComboBox noteOrderBox;
    juce::MidiKeyboardState keyboardState;
    MidiNoteSelectorComponent keyboard { keyboardState, juce::KeyboardComponentBase::horizontalKeyboard };
    bool velocityDriven = false, noteLengthDriven = false;
    std::weak_ptr<NoteMatrix> noteMatrix;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteMatrixEditPanel)
};
