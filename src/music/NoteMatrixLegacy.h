#pragma once

#include "core/MessageThreadMailbox.h"
#include "model/InputCombination.h"
#include "music/Instrument.h"

#include <array>
#include <atomic>
#include <memory>

class MidiOutputManager;

/**
    The older grid instrument that projects may still hold: a grid of notes
    laid over a musical scale, one movement input choosing the row and
    another the column. Each move into another cell sends that cell's note
    with a fixed length; an event of any of its inputs replays the current
    cell's note. Qualifiers gate the movements, not the events. It plays
    whether or not its scene is active, and sends nothing when the scene is
    left. It has no editor and no parameters, and always plays on the
    program's own virtual MIDI port.

    Movements and events play on the device thread without allocating or
    locking; every note goes out with its note-off. The current cell reaches
    the node's CurrentRow and CurrentColumn through a mailbox that the message
    thread empties when woken to it.
*/
class NoteMatrixLegacy : public Instrument,
                         public InputCombination::Listener,
                         public std::enable_shared_from_this<NoteMatrixLegacy>
{
public:
    static constexpr int numModes = 9;

    /** How far past a row's or column's edge a position must go before the cell moves. */
    static constexpr float hysteresis = 0.08f;

    /** Semitone offsets above the tonic, one per scale degree. */
    struct ScaleTable
    {
        int size = 0;
        std::array<int, 12> offsets {};
    };

    /** Plays through the MIDI ports given, which outlive it. */
    NoteMatrixLegacy (juce::ValueTree& node, Scene* scene, MidiOutputManager& midiOutputs);
    ~NoteMatrixLegacy() override;

    /** The nine scales of Mode 0-8. */
    static const std::array<ScaleTable, numModes>& getScaleTables();

    /** Moves the cell to where the input values point; true when the row or the column changed. Device thread. */
    bool updateCurrentCell();

    /** The current cell's note, 0-127; 60 for a Mode without a scale. */
    int getCurrentNote() const noexcept;

    /** The note the scale degree gives, not limited to 0-127. */
    int getNoteForDegree (int degree, const ScaleTable& table) const noexcept;

    /** The row a position points to, given the current row. */
    static int rowForPosition (float position, int currentRow) noexcept;

    /** The column a position points to, given the current column; never left of 0 before inverting. */
    static int columnForPosition (float position, int currentColumn, bool inverted) noexcept;

    /** The remainder in 0 to divisor - 1; 0 for a divisor below 1. */
    static int positiveRemainder (int value, int divisor) noexcept;

    int getCurrentRow() const noexcept { return currentRow.load (std::memory_order_relaxed); }
    int getCurrentColumn() const noexcept { return currentColumn.load (std::memory_order_relaxed); }
    bool isReady() const noexcept { return ready.load() != 0; }

    // Plain setters, as the node's properties set them.
    void setTonic (int value) noexcept { tonic.store (value); }
    void setMode (int value) noexcept { mode.store (value); }
    void setTonicRow (int value) noexcept { tonicRow.store (value); }
    void setColumnInterval (int value) noexcept { columnInterval.store (value); }
    void setNoteVelocity (int value) noexcept { noteVelocity.store (value); }
    void setNoteLengthMs (int value) noexcept { noteLengthMs.store (value); }
    void setNumRows (int value) noexcept { numRows.store (value); }
    void setNumColumns (int value) noexcept { numColumns.store (value); }
    void setVerticalValue (float value) noexcept { verticalValue.store (value); }
    void setHorizontalValue (float value) noexcept { horizontalValue.store (value); }
    void setVerticalInputMin (float value) noexcept;
    void setVerticalInputMax (float value) noexcept;
    void setHorizontalInputMin (float value) noexcept;
    void setHorizontalInputMax (float value) noexcept;

    const std::shared_ptr<InputCombination>& getRowInput() const noexcept { return rowInput; }
    const std::shared_ptr<InputCombination>& getColumnInput() const noexcept { return columnInput; }
    const std::shared_ptr<InputCombination>& getQualifiers() const noexcept { return qualifiers; }

    /** Writes a changed cell to CurrentRow and CurrentColumn now, as the wake-up does. Message thread. */
    void writeCurrentCell();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void refreshFromTree() override;

    void prepareForDeletion() override;
    void releaseOnDeviceThread() override;

    void movementInputReceived (const std::shared_ptr<InputCombination>& combination, float value) override;
    void movementEnded (const std::shared_ptr<InputCombination>&) override {}
    void eventReceived (const std::shared_ptr<InputCombination>& combination, float value) override;
    void eventEnded (const std::shared_ptr<InputCombination>&) override {}

private:
    bool mayPlay() const noexcept;
    void playCurrentNote();

    MidiOutputManager& midi;
    const int portIndex;

    // 0 while a refresh runs: the device thread then leaves the settings alone.
    std::atomic<int> ready { 0 };

    std::atomic<int> tonic { 60 }, mode { 0 }, columnInterval { 4 };
    std::atomic<float> horizontalInputMin { 0.0f }, verticalInputMin { 0.0f };
    std::atomic<float> horizontalInputMax { 1.0f }, verticalInputMax { 1.0f };
    std::atomic<float> horizontalRange { 1.0f }, verticalRange { 1.0f };
    std::atomic<float> horizontalValue { 0.0f }, verticalValue { 0.0f };
    std::atomic<int> numRows { 9 }, numColumns { 3 };
    std::atomic<int> currentColumn { 0 }, currentRow { 0 };
    std::atomic<int> tonicRow { 4 }, noteLengthMs { 300 }, noteVelocity { 100 }, midiChannel { 1 };
    std::atomic<bool> solo { false }, mute { false }, invertColumn { false };

    std::shared_ptr<InputCombination> rowInput, columnInput, qualifiers;

    // The cell last moved to, for the node; written on the device thread.
    std::atomic<bool> cellChanged { false };
    MessageThreadMailbox<int, 0> mailbox { {}, [this] { writeCurrentCell(); } }; // the latest cell only, above

    JUCE_DECLARE_NON_COPYABLE (NoteMatrixLegacy)
};
