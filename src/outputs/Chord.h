#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class MidiOutputManager;

/**
    A group of notes that the chord machine plays together through the MIDI
    output manager's sendBlock: the notes ascending, with their velocity,
    channel, port and the spread in milliseconds between successive notes.
*/
struct Chord
{
    Chord();

    void setVelocity (int v) noexcept { velocity.exchange (v); }
    void setChannel (int c) noexcept { channel.exchange (c); }
    void setNoteSpread (int ms) noexcept { noteSpread.exchange (ms); }
    void setPortIndex (int index) noexcept { portIndex.exchange (index); }

    /** Adds the note unless present; the notes stay ascending. */
    void addNote (int note);

    /** Removes every entry of the note; the notes stay ascending. */
    void removeNote (int note);

    MidiOutputManager* manager;
    std::atomic<int> velocity { 100 };
    std::atomic<int> channel { 1 };
    std::atomic<int> noteSpread { 0 };
    std::atomic<int> portIndex;
    juce::Array<int> notes;
};
