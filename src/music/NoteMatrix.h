#pragma once

#include "core/Clock.h"
#include "core/MessageThreadMailbox.h"
#include "model/InputCombination.h"
#include "music/Instrument.h"
#include "music/Melody.h"

#include <array>
#include <atomic>
#include <memory>

class MidiOutputManager;

/**
    The music tool that plays melodies: twelve of them, each walked through
    by the movement of its own input combination, so that a note sounds, with
    a fixed length, each time the movement crosses into another note's band.
    A melody's last note is played again when its qualifiers become active
    again; the current melody can be played as a timed sequence on request,
    and every note added in the editor is previewed. Velocity and note length
    come from the tool's two parameters when an input drives them, else from
    the melody.

    Movements play on the device thread without allocating or locking once
    warm; sequences run on the device thread's interval timers. What the
    editors learn (the note played, the parameters' live values) is left in
    a fixed mailbox that the message thread empties when woken to it, so that
    the device thread never posts a message. Every note goes out with its
    note-off, on the same port and channel.
*/
class NoteMatrix : public Instrument,
                   public InputCombination::Listener,
                   public std::enable_shared_from_this<NoteMatrix>
{
public:
    static constexpr int numMelodies = 12;

    /** The time between the notes of a sequence, and from the request to its first note. */
    static constexpr int sequenceIntervalMs = 250;

    /** Shorter notes are played this long. */
    static constexpr int minimumNoteLengthMs = 10;

    /** The editors' view of the playing; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void notePlayed (int noteNumber) = 0;
        virtual void parameterValueChanged (const juce::Identifier& /*parameterId*/, float /*value*/) {}
    };

    /** Plays through the MIDI ports given, which outlive it. */
    NoteMatrix (juce::ValueTree& node, Scene* scene, MidiOutputManager& midiOutputs);
    ~NoteMatrix() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Appends a NOTE of that number, stamped with the clock's time now, to the melody's NOTES unless it has one; no
     * undo. */
    static void addNoteToMelody (const Clock& clock, juce::ValueTree melody, int noteNumber);

    /** Removes every NOTE of that number from the melody's NOTES; no undo. */
    static void removeNoteFromMelody (juce::ValueTree melody, int noteNumber);

    /**
        Sends the note on the device thread, ignoring mute, solo and the scene:
        an audition the performer asked for. Notes outside 0-127 are dropped.
        Any thread.
    */
    void scheduleNoteForPlayback (int note, int velocity, int lengthMs);

    /** Device thread: sends the note and tells the editors; notes outside 0-127, or of velocity 0, send nothing. */
    void playNote (int note, int velocity, int lengthMs);

    /** Device thread: the velocity and length of the melody's next note, from the parameters or the melody. */
    void updatePlayParameters (int melodyIndex);

    int getPlayVelocity() const noexcept { return playVelocity; }
    int getPlayNoteLengthMs() const noexcept { return playNoteLengthMs; }

    /** The melody whose combination it is: 0-11, or -1. */
    int indexOfMelodyForCombination (const std::shared_ptr<InputCombination>& combination) const noexcept;

    Melody& getMelody (int index) const { return *melodies[(size_t) index]; }
    const std::shared_ptr<InstrumentParameter>& getVelocityParameter() const noexcept { return velocityParameter; }
    const std::shared_ptr<InstrumentParameter>& getNoteLengthParameter() const noexcept { return noteLengthParameter; }

    /** Empties the mailbox now, as the wake-up does. Message thread. */
    void deliverToEditors();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void refreshFromTree() override;
    void initialiseTree() override;
    void sceneDeactivated() override;

    void prepareForDeletion() override;
    void releaseOnDeviceThread() override;

    void movementInputReceived (const std::shared_ptr<InputCombination>& combination, float value) override;
    void movementStarted (const std::shared_ptr<InputCombination>& combination) override;
    void movementEnded (const std::shared_ptr<InputCombination>&) override {}
    void eventReceived (const std::shared_ptr<InputCombination>&, float) override {}
    void eventEnded (const std::shared_ptr<InputCombination>&) override {}

    /** The melody forgets its last note: back, its device plays the note of its first movement. */
    void inputsLost (const std::shared_ptr<InputCombination>& combination) override;

private:
    void parameterValuesReached();

    /** Message thread: plays the melody at CurrentMelody as a sequence. */
    void playCurrentMelody();

    /** Device thread: step k of a sequence of the melody. */
    void playSequenceStep (int melodyIndex, int step);

    /** Plays the melody's note, or a random one of it in random order, and remembers it. */
    void playMelodyNote (Melody& melody, int note);

    bool muteAndSoloAllow() const noexcept;
    void announceNotePlayed (int note);

    MidiOutputManager& midi;
    std::atomic<int> portIndex;
    std::atomic<bool> muted { false }, soloed { false }, endNotesUponSceneSwitch { false };
    std::atomic<int> midiChannel { 0 };
    std::atomic<bool> retriggerNotesWithQualifiers { true };

    // Device thread only, set just before each note.
    int playVelocity = 100;
    int playNoteLengthMs = 1000;

    std::shared_ptr<InstrumentParameter> velocityParameter, noteLengthParameter;

    // Exactly twelve, made with the tool: the device thread reaches them without a lock.
    std::array<std::unique_ptr<Melody>, numMelodies> melodies;
    juce::ListenerList<Listener> listeners;

    // For the editors: one writer (the device thread), one reader (the message thread). The notes
    // played queue up; the parameters' live values are the latest ones.
    std::atomic<float> latestVelocity { 0.0f }, latestNoteLength { 0.0f };
    std::atomic<bool> velocityChanged { false }, noteLengthChanged { false };
    MessageThreadMailbox<int, 63> played { [this] (int note)
                                           { listeners.call ([note] (Listener& l) { l.notePlayed (note); }); },
                                           [this] { parameterValuesReached(); } };

    JUCE_DECLARE_NON_COPYABLE (NoteMatrix)
};
