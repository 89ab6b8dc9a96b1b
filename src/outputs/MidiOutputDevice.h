#pragma once

#include "outputs/OutputDevice.h"

#include <array>
#include <atomic>

class MidiOutputManager;

/**
    The MIDI output device: turns a mapping output's value into one MIDI
    message of a chosen type on a chosen port and channel, sent through the
    MIDI output manager. A new one picks a channel and a controller number that
    no other control-change output of the arrangement uses on that channel.

    A note it starts is ended where it was started, whatever changed since:
    its channel, number or port, its message type, a mute or solo that held
    the ending value back, or the output leaving the scene. Each note is
    kept with its origin (NoteOrigin), so that one origin can end its own.
*/
class MidiOutputDevice final : public OutputDevice
{
public:
    enum MessageType
    {
        noteOn = 0,
        noteOff,
        noteWithLength,
        controlChange,
        pitchBend,
        programChange
    };

    /** Sends through the engine's MIDI ports, which outlive every output of the engine's scenes. */
    MidiOutputDevice (const juce::ValueTree& node, MidiOutputManager& midiOutputs, const EngineFlags& flags);

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;

    /** Sends one message for the value. Device thread. */
    void sendValueToOutput (float value) override;

    /** A held-back value still ends the notes this output started when it would have ended them. */
    void valueWithheld (float value) override;

    /** Ends every note this output started, each where it was started. Device thread. */
    void endNotes() override;

    /** Ends the notes the origin started, each once and where it was started. Device thread. */
    void endNotesOf (const NoteOrigin& origin) override;

    /** Notes started and not yet ended that one output keeps track of; one more ends the oldest first. */
    static constexpr int maxStartedNotes = 16;

    static juce::String getMessageTypeName (int type);

    /** A short label of a MIDIOUTPUT node for tiles and overviews, such as "CC 1/20" or "PB 3". */
    static juce::String getSummaryText (const juce::ValueTree& node);

    /** The order in which controller numbers are offered to new outputs: each of 2..127 once. */
    static const std::array<int, 126>& getPreferredControllerNumbers();

    int getPortIndex() const noexcept { return portIndex.load (std::memory_order_relaxed); }

private:
    /** Gives a freshly made node the engine's last channel and the first controller number free on it. */
    void assignChannelAndNumber (juce::ValueTree& node);

    struct StartedNote
    {
        int portIndex;
        juce::uint8 channelNibble;
        juce::uint8 note;
        const NoteOrigin* origin; // only compared, never followed: the origin may have gone
    };

    void noteStarted (int port, juce::uint8 nibble, juce::uint8 note);

    /** Ends every started note: as a note-on of velocity 0 when asked for one, else as a note-off. */
    void endStartedNotes (bool asNoteOnOfVelocityZero);

    /** Sends the note's end where it was started: a note-on of velocity 0 when asked for one, else a note-off. */
    void endNote (const StartedNote& note, bool asNoteOnOfVelocityZero);

    MidiOutputManager& manager;

    // Written on the message thread, read on the device thread.
    std::atomic<int> portIndex;
    std::atomic<int> messageType { controlChange };
    std::atomic<int> channel { 1 };
    std::atomic<int> midiNumber { 60 };
    std::atomic<int> noteLength { 1000 };

    // The device thread's own.
    std::array<StartedNote, maxStartedNotes> started {};
    int numStarted = 0;
};
