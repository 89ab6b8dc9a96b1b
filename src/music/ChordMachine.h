#pragma once

#include "core/MessageThreadMailbox.h"
#include "model/InputCombination.h"
#include "music/Chord.h"
#include "music/Instrument.h"

#include <array>
#include <atomic>
#include <memory>

class MidiOutputManager;

/**
    The music tool that plays one of twelve stored chords when that chord's
    input combination reports an event. In "Trigger" mode a chord rings until
    the next chord starts; in "Gate" mode it ends with its event. Velocity and
    note spread can be driven live by the tool's two parameters.

    Every note the machine starts is ended on the port and channel it was
    started on, whatever comes next: the chord's end, the note taken out of
    the chord, Stop all, a mute, a scene switch, the machine deleted. Chords
    are played and ended on the device thread without allocating or locking
    once warm; what the message thread asks for (previews, Stop all, scene
    switches) is handed to the device thread. A chord whose input's device
    is lost ends then, in "Trigger" mode too. What the editors learn of the
    playing (the chord played, the parameters' live values) is handed over
    through a fixed mailbox that the message thread empties when woken to it,
    so that the device thread never posts a message.
*/
class ChordMachine : public Instrument,
                     public InputCombination::Listener,
                     public std::enable_shared_from_this<ChordMachine>
{
public:
    static constexpr int numChords = 12;

    enum Mode
    {
        trigger = 0,
        gate = 1
    };

    /** Follows the live values of the parameters; called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterValueChanged (const juce::Identifier& /*parameterId*/, float /*value*/) {}
    };

    /** Plays through the MIDI ports given, which outlive it. */
    ChordMachine (juce::ValueTree& node, Scene* scene, MidiOutputManager& midiOutputs);
    ~ChordMachine() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** Appends a NOTE of that number to the chord's NOTELIST unless it has one; no undo. */
    static void addNoteToChord (juce::ValueTree chord, int midiNumber);

    /** Removes the first NOTE of that number from the chord's NOTELIST; no undo. */
    static void removeNoteFromChord (juce::ValueTree chord, int midiNumber);

    /**
        The latest event value that reached each of this machine's chords:
        written on the device thread, read and cleared by its inspector.
    */
    void setLatestTriggerValue (int chordIndex, float value) noexcept;
    float getLatestTriggerValue (int chordIndex) const noexcept;

    /** Sets every chord's latest trigger value back to 0, so that a quiet spell reads as 0. */
    void clearLatestTriggerValues() noexcept;

    const Chord& getChord (int index) const { return *chords[(size_t) index]; }

    /** Whether any chord still sounds, or is still being strummed. Device thread. */
    bool isSounding() const noexcept;
    const std::shared_ptr<InputCombination>& getCombination (int index) const { return combinations[(size_t) index]; }
    const std::shared_ptr<InstrumentParameter>& getVelocityParameter() const noexcept { return velocityParameter; }
    const std::shared_ptr<InstrumentParameter>& getNoteSpreadParameter() const noexcept { return spreadParameter; }

    /** Empties the mailbox now, as the wake-up does. Message thread. */
    void deliverToEditors();

    //==============================================================================
    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int formerIndex) override;
    void refreshFromTree() override;
    void initialiseTree() override;
    void sceneDeactivated() override;

    void prepareForDeletion() override;
    void releaseOnDeviceThread() override;

    void movementInputReceived (const std::shared_ptr<InputCombination>&, float) override {}
    void movementEnded (const std::shared_ptr<InputCombination>&) override {}
    void eventReceived (const std::shared_ptr<InputCombination>& combination, float value) override;
    void eventEnded (const std::shared_ptr<InputCombination>& combination) override;

    /** The chord of that combination ends, in either mode: its device was lost and can end it no more. */
    void inputsLost (const std::shared_ptr<InputCombination>& combination) override;

private:
    class StrumTimer;

    int indexOf (const std::shared_ptr<InputCombination>& combination) const noexcept;

    /** The chord whose CHORD node is the given node (or holds it, for a NOTELIST); -1 for none. */
    int chordIndexOf (const juce::ValueTree& chordNode) const;

    bool muteAndSoloAllow() const noexcept;
    void updatePortIndex();
    void announceChordPlayed (int index);
    void chordPlayedReached (int index);
    void parameterValuesReached();

    // The device thread's side.
    void play (int index, std::optional<int> velocityOverride, std::optional<int> spreadOverride);
    void endAllChords();
    bool continueStrums();

    /** Ends every chord on the device thread. Message thread. */
    void endAllChordsSoon();

    MidiOutputManager& midi;

    std::atomic<bool> muted { false }, soloed { false }, endChordsUponSceneSwitch { true };
    std::atomic<int> mode { gate };

    // Exactly twelve, made with the machine: the device thread reaches them without a lock.
    std::array<std::unique_ptr<Chord>, numChords> chords;
    std::array<std::shared_ptr<InputCombination>, numChords> combinations;
    std::shared_ptr<InstrumentParameter> velocityParameter, spreadParameter;
    juce::ListenerList<Listener> listeners;

    // For the editors: one writer (the device thread), one reader (the message thread). The chords
    // played queue up; the parameters' live values are the latest ones.
    std::atomic<float> latestVelocity { 0.0f }, latestSpread { 0.0f };
    std::atomic<bool> velocityChanged { false }, spreadChanged { false };
    std::array<std::atomic<float>, numChords> latestTriggerValues {};
    MessageThreadMailbox<int, 63> played { [this] (int index) { chordPlayedReached (index); },
                                           [this] { parameterValuesReached(); } };

    // Polled by the device thread while a strum has notes to come; made here so that playing allocates none.
    const std::shared_ptr<StrumTimer> strumTimer;

    JUCE_DECLARE_NON_COPYABLE (ChordMachine)
};
