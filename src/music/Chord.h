#pragma once

#include "music/PublishedNotes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>

class Clock;
class MidiOutputManager;

/**
    One chord of a chord machine as the engine plays it: its notes, kept
    ascending without duplicates, with the velocity, channel, port and the
    spread in milliseconds between the note-ons of successive notes. It sends
    itself through the MIDI output manager.

    The message thread edits the notes while the device thread may be playing
    them, through a PublishedNotes copy. The device thread keeps what the
    chord has started: each note it started is ended on the port and channel
    it was started on, and a strum cut short never starts its later notes.
    Playing never allocates once warm, never locks and never waits for the
    editor.
*/
class Chord
{
public:
    /** A chord holds at most this many notes: one per MIDI note number. */
    static constexpr int maxNotes = PublishedNotes::capacity;

    /** Sends through the MIDI ports given, which outlive it. */
    explicit Chord (MidiOutputManager& midiOutputs);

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

    // Playing: the device thread only.
    /**
        Starts the chord, ending it first when it still sounds: the note-ons
        ascending, note k due k × spread ms from now, those due now in one
        block. The velocity and spread given override the chord's own. A
        velocity of 0 starts nothing, as its note-on would be a note-off.
        Returns true while notes are still to come: continueStrum sends them.
    */
    bool start (std::optional<int> velocityOverride = {}, std::optional<int> spreadOverride = {});

    /** Sends the note-ons of the strum that have come due; true while more are to come. */
    bool continueStrum();

    /** Ends every note the chord started, on the port and channel it started it on; no later note starts. */
    void end();

    /** Ends the one note, wherever the chord started it, or keeps it from starting. */
    void endNote (int note);

    bool isSounding() const noexcept { return sounding.active; }
    bool isStrumming() const noexcept { return sounding.active && sounding.numStarted < sounding.count; }

    /**
        One self-contained block: each note-on at k × spread ms with the
        chord's velocity and its note-off 1500 ms later, on the chord's port
        and channel now. Device thread.
    */
    void playPreview() const;

    static constexpr int previewLengthMs = 1500;

private:
    using Snapshot = PublishedNotes::Snapshot;

    /** What the chord started last: where, when and which notes. Device thread. */
    struct Sounding
    {
        bool active = false;
        int portIndex = 0;
        juce::uint8 channelNibble = 0;
        juce::uint8 velocity = 0;
        int spread = 0;
        juce::uint32 startMs = 0;
        int count = 0;
        int numStarted = 0; // the notes before this one have come due
        std::array<juce::uint8, maxNotes> notes {};
        std::array<bool, maxNotes> on {}; // started and not yet ended
        std::array<bool, maxNotes> ended {};
    };

    void publish() noexcept { published.publish (notes.begin(), notes.size()); }
    void readNotes (Snapshot& into) const noexcept { published.read (into); }
    juce::uint8 getStatusNibble() const noexcept;
    void startDueNotes();
    void finishIfDone() noexcept;

    MidiOutputManager& manager;
    const Clock& clock;
    std::atomic<int> velocity { 100 };
    std::atomic<int> channel { 1 };
    std::atomic<int> noteSpread { 0 };
    std::atomic<int> portIndex;

    juce::Array<int> notes; // the message thread's list

    PublishedNotes published; // what players read

    Sounding sounding; // the device thread's

    JUCE_DECLARE_NON_COPYABLE (Chord)
};
