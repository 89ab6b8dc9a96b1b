#pragma once

#include "core/PropertyOwner.h"
#include "core/ValueMapper.h"
#include "model/InputCombination.h"
#include "model/SignalSource.h"
#include "music/PublishedNotes.h"

#include <atomic>
#include <memory>

class NoteMatrix;
class SignalMonitor;

/**
    One of the twelve note sets of a note matrix: distinct MIDI note numbers
    in a chosen order, the input combination whose movement walks through
    them, the input range spread over them, and the note length and velocity
    used when no parameter of the note matrix overrides them.

    Bound to a MELODY node by its note matrix. The message thread keeps the
    list in order and publishes it whole; the note matrix reads it, the
    cached settings and the range on the device thread without locking or
    allocating. Every note added to the node is previewed through the owner.
*/
class Melody : public PropertyOwner,
               public SignalSource
{
public:
    /** A melody lists at most this many notes: one per MIDI note number. */
    static constexpr int maxNotes = PublishedNotes::capacity;

    /** NoteOrder values. */
    enum Order
    {
        byCreationTime = 1,
        byCreationTimeLatestFirst = 2,
        byPitchAscending = 3,
        byPitchDescending = 4,
        random = 5
    };

    /** owner previews the notes added; nullptr previews nothing. The combination hears inputs of the devices
        given, which outlive the melody. */
    Melody (NoteMatrix* owner, SignalMonitor* signalMonitor, DeviceManager& devices);
    ~Melody() override;

    /**
        Lists the NOTE node's number and creation time unless the number is
        listed already; keeps the list unsorted. Message thread.
    */
    void addNoteEntry (const juce::ValueTree& note);

    /** The notes in the list's order. Message thread. */
    juce::Array<int> getNotes() const;

    //==============================================================================
    // Reads for the note matrix: any thread.

    /**
        The note a movement value selects: the input range divided into one
        equal band per note, the lowest band the first note, the range's top
        the last. -1 when the list is empty.
    */
    int getNoteForValue (float value) const noexcept;

    /** A note of the list drawn at random; -1 when the list is empty. */
    int getRandomNote() const noexcept;

    int getNumNotes() const noexcept { return published.size(); }

    /** The note at the position in the list, or -1 outside it. */
    int getNoteAt (int index) const noexcept;

    bool containsNote (int noteNumber) const noexcept;

    int getVelocity() const noexcept { return velocity.load (std::memory_order_relaxed); }
    int getNoteLengthMs() const noexcept { return noteLengthMs.load (std::memory_order_relaxed); }
    int getNoteOrder() const noexcept { return noteOrder.load (std::memory_order_relaxed); }

    /** The note this melody last played by movement or in a sequence; -1 before any. */
    int getLastNote() const noexcept { return lastNote.load (std::memory_order_relaxed); }
    void setLastNote (int note) noexcept { lastNote.store (note, std::memory_order_relaxed); }

    /** The note last drawn in random order; -1 before any. */
    int getLastRandomNote() const noexcept { return lastRandomNote.load (std::memory_order_relaxed); }
    void setLastRandomNote (int note) noexcept { lastRandomNote.store (note, std::memory_order_relaxed); }

    const std::shared_ptr<InputCombination>& getInputCombination() const noexcept { return inputCombination; }
    const ValueMapper& getValueMapper() const noexcept { return mapper; }

    //==============================================================================
    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;

private:
    struct Entry
    {
        int noteNumber;
        juce::int64 creationTimeMs;
    };

    /** Lists the note unless listed; true when it was added. */
    bool addEntry (const juce::ValueTree& note);

    /** Orders the list by the stored NoteOrder (random keeps it ascending) and publishes it. */
    void sortAndPublish();
    void publish();

    NoteMatrix* const owner;
    SignalMonitor* const signalMonitor; // the engine's, or nullptr for a tool without a scene
    juce::Array<Entry> entries;         // message thread
    PublishedNotes published;           // what the device thread reads

    std::atomic<int> noteLengthMs { 1000 }, velocity { 100 };
    std::atomic<int> lastNote { -1 }, lastRandomNote { -1 };
    std::atomic<int> noteOrder { byCreationTime };
    std::shared_ptr<InputCombination> inputCombination;
    ValueMapper mapper;

    JUCE_DECLARE_NON_COPYABLE (Melody)
};
