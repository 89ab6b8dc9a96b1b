#pragma once

#include "music/PublishedNotes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>

class MidiOutputManager;

/**
    One chord of a chord machine as the engine plays it: its notes, kept
    ascending without duplicates, with the velocity, channel, port and the
    spread in milliseconds between the note-ons of successive notes. It sends
    itself through the MIDI output manager's sendBlock.

    The message thread edits the notes while the device thread may be playing
    them, through a PublishedNotes copy. Playing never allocates once warm,
    never locks and never waits for the editor.
*/
class Chord
{
public:
    /** A chord holds at most this many notes: one per MIDI note number. */
    static constexpr int maxNotes = PublishedNotes::capacity;

    Chord();

    void setVelocity (int v) noexcept { velocity.store (v); }
    void setChannel (int c) noexcept { channel.store (c); }
    void setNoteSpread (int ms) noexcept { noteSpread.store (ms); }
    void setPortIndex (int index) noexcept { portIndex.store (index); }

    int getVelocity() const noexcept { return velocity.load(); }
    int getChannel() const noexcept { return channel.load(); }
    int getNoteSpread() const noexcept { return noteSpread.load(); }
    int getPortIndex() const noexcept { return portIndex.load(); }

    // Editing: the message thread only.
    /** Adds the note unless present; the notes stay ascending. */
    void addNote (int note);

    /** Removes every entry of the note; the order of the others stays. */
    void removeNote (int note);

    void clearNotes();

    /** The notes, ascending. Message thread. */
    const juce::Array<int>& getNotes() const noexcept { return notes; }

    // Playing: any thread.
    /**
        One block of note-ons, ascending, note k at k × spread ms: the
        velocity and spread given override the chord's own.
    */
    void sendNoteOns (std::optional<int> velocityOverride = {}, std::optional<int> spreadOverride = {}) const;

    /** One block per note, each a note-off at once. */
    void sendNoteOffs() const;

    /** One block: each note-on at k × spread ms with the chord's velocity and its note-off 1500 ms later. */
    void playPreview() const;

    static constexpr int previewLengthMs = 1500;

private:
    using Snapshot = PublishedNotes::Snapshot;

    void publish() noexcept { published.publish (notes.begin(), notes.size()); }
    void readNotes (Snapshot& into) const noexcept { published.read (into); }
    juce::uint8 getStatusNibble() const noexcept;

    MidiOutputManager* manager;
    std::atomic<int> velocity { 100 };
    std::atomic<int> channel { 1 };
    std::atomic<int> noteSpread { 0 };
    std::atomic<int> portIndex;

    juce::Array<int> notes; // the message thread's list

    PublishedNotes published; // what players read

    JUCE_DECLARE_NON_COPYABLE (Chord)
};
