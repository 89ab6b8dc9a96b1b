/*
 * Turns movements into MIDI notes. A movement value arrives with its input combination, which
 * identifies the melody; the melody picks a note from its published list, and a note differing
 * from the last one is sent with the velocity and length worked out just before. A requested
 * sequence takes the same last steps from an interval timer, while previews go straight to the
 * MIDI output. The message thread caches the tree's settings in atomics; the device thread plays
 * from those and leaves its reports in a mailbox for the editors. Teardown stops the device-thread
 * calls before parameters and combinations are detached.
 */
#include "music/NoteMatrix.h"

#include "core/DeviceThread.h"
#include "core/EventSequenceTimer.h"
#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "devices/DeviceManager.h"
#include "music/InstrumentParameter.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"

#include <limits>

namespace
{
/** The note matrix that device-thread work was posted for, or nullptr once it has been released. */
NoteMatrix* matrixOf (const std::shared_ptr<Instrument::DeviceThreadHandle>& handle) noexcept
{
    return static_cast<NoteMatrix*> (handle->instrument.load());
}
} // namespace

//==============================================================================
NoteMatrix::NoteMatrix (juce::ValueTree& node, Scene* scene, MidiOutputManager& midiOutputs)
    : Instrument (IDs::NOTEMATRIX, "Note Matrix", scene),
      midi (midiOutputs),
      portIndex (MidiOutputManager::virtualPortIndex)
{
    declareProperty (IDs::CurrentMelody, 0);
    declareProperty (IDs::EndNotesUponSceneSwitch, true);
    declareProperty (IDs::RetriggerNotesWithQualifiers, true);
    addRequiredChildType (IDs::MELODYLIST);

    for (auto& melody : melodies)
    {
        melody = std::make_unique<Melody> (this, getSignalMonitor(), getDeviceManager());
        melody->getInputCombination()->addListener (this);
    }

    velocityParameter = addParameter (IDs::Velocity, "Velocity", 0.0f, 127.0f);
    noteLengthParameter = addParameter (IDs::NoteLength, "Note Length", 50.0f, 3000.0f);

    // The device thread only leaves the value for the editors; the message thread tells them.
    velocityParameter->setValueCallback (
        [this] (float value)
        {
            // The value is stored before the flag is released, so whoever sees the flag reads this
            // value or a newer one. Several changes before a delivery merge into the latest.
            latestVelocity.store (value, std::memory_order_relaxed);
            velocityChanged.store (true, std::memory_order_release);
            played.wake();
        });

    noteLengthParameter->setValueCallback (
        [this] (float value)
        {
            latestNoteLength.store (value, std::memory_order_relaxed);
            noteLengthChanged.store (true, std::memory_order_release);
            played.wake();
        });

    // Comes last: the tree handlers reach the melodies and both parameters, which must exist by
    // then.
    setTree (node);
}

NoteMatrix::~NoteMatrix()
{
    // The parameters are shared and may outlive the tool, while their callbacks hold a bare this.
    velocityParameter->setValueCallback (nullptr);
    noteLengthParameter->setValueCallback (nullptr);
}

//==============================================================================
void NoteMatrix::addNoteToMelody (const Clock& clock, juce::ValueTree melody, int noteNumber)
{
    auto notes = melody.getOrCreateChildWithName (IDs::NOTES, nullptr);

    for (const auto& note : notes)
        if ((int) note[IDs::NoteNumber] == noteNumber)
            return;

    // Appending is what makes a melody bound to this node list and preview the note, through its
    // valueTreeChildAdded(); a duplicate returns above and leaves the NOTES as they were.
    notes.appendChild (juce::ValueTree (IDs::NOTE, { { IDs::NoteNumber, noteNumber },
                                                     { IDs::CreationTimeMs, clock.currentTimeMillis() } }),
                       nullptr);
}

void NoteMatrix::removeNoteFromMelody (juce::ValueTree melody, int noteNumber)
{
    auto notes = melody.getChildWithName (IDs::NOTES);

    // The index moves on only when nothing was removed, because a removal shifts the next node
    // into the same place. Without a NOTES node the loop does not run.
    for (int i = 0; i < notes.getNumChildren();)
    {
        if ((int) notes.getChild (i)[IDs::NoteNumber] == noteNumber)
            notes.removeChild (i, nullptr);
        else
            ++i;
    }
}

//==============================================================================
void NoteMatrix::initialiseTree()
{
    auto list = tree.getChildWithName (IDs::MELODYLIST);

    // A list of five melodies gets seven more. The validity test is needed for the loop to end: an
    // invalid node has no children and takes none.
    while (list.isValid() && list.getNumChildren() < numMelodies)
        list.appendChild (juce::ValueTree (IDs::MELODY), nullptr);

    createMissingParameterTrees();
}

void NoteMatrix::refreshFromTree()
{
    if (! tree.isValid())
        return;

    // Melodies past the twelfth have no input and are left alone.
    const auto list = tree.getChildWithName (IDs::MELODYLIST);

    for (int i = 0; i < numMelodies && i < list.getNumChildren(); ++i)
        melodies[(size_t) i]->setTree (list.getChild (i));

    bindParameterTrees();

    endNotesUponSceneSwitch.store ((bool) tree[IDs::EndNotesUponSceneSwitch]);
    midiChannel.store ((int) tree[IDs::MidiChannel]);
    muted.store ((bool) tree[IDs::Mute]);
    soloed.store ((bool) tree[IDs::Solo]);
    retriggerNotesWithQualifiers.store ((bool) tree[IDs::RetriggerNotesWithQualifiers]);
    portIndex.store (midi.getPortIndex (tree[IDs::MidiOutputPort].toString()));
}

void NoteMatrix::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Announced on the tool's node or below it, with or without a change.
    if (property == IDs::PlayCurrentMelody)
    {
        playCurrentMelody();
        return;
    }

    // The melodies and the parameters follow their own nodes.
    if (node != tree)
        return;

    const auto value = node[property];

    if (property == IDs::Mute)
        muted.store ((bool) value);
    else if (property == IDs::Solo)
        soloed.store ((bool) value);
    else if (property == IDs::MidiChannel)
        midiChannel.store ((int) value);
    else if (property == IDs::EndNotesUponSceneSwitch)
        endNotesUponSceneSwitch.store ((bool) value);
    else if (property == IDs::RetriggerNotesWithQualifiers)
        retriggerNotesWithQualifiers.store ((bool) value);
    else if (property == IDs::MidiOutputPort)
        portIndex.store (midi.getPortIndex (value.toString()));
}

void NoteMatrix::sceneDeactivated()
{
    if (! endNotesUponSceneSwitch.load())
        return;

    callOnDeviceThread (
        [this] {
            // Port and channel are read when the call runs, not when it was posted. The channel is
            // limited because MIDI channels run from 1 to 16: a stored 0 sends to channel 1.
            midi.sendMessage (portIndex.load(),
                              juce::MidiMessage::allNotesOff (juce::jlimit (1, 16, midiChannel.load())));
        });
}

//==============================================================================
int NoteMatrix::indexOfMelodyForCombination (const std::shared_ptr<InputCombination>& combination) const noexcept
{
    for (int i = 0; i < numMelodies; ++i)
        if (melodies[(size_t) i]->getInputCombination() == combination)
            return i;

    return -1;
}

bool NoteMatrix::muteAndSoloAllow() const noexcept
{
    return Instrument::muteAndSoloAllow (muted.load (std::memory_order_relaxed),
                                         soloed.load (std::memory_order_relaxed));
}

void NoteMatrix::updatePlayParameters (int melodyIndex)
{
    const auto& melody = *melodies[(size_t) melodyIndex];

    // A parameter counts only while it has inputs; otherwise the melody's setting does, so 200
    // stored in a melody plays as 127. Zero is let through and makes playNote() send nothing.
    const auto velocity = velocityParameter->hasInputs() ? wholeValueOf (velocityParameter->getCurrentValue(), 0, 127)
                                                         : juce::jlimit (0, 127, melody.getVelocity());

    const auto length = noteLengthParameter->hasInputs()
                            ? wholeValueOf (noteLengthParameter->getCurrentValue(), 0, std::numeric_limits<int>::max())
                            : melody.getNoteLengthMs();

    playVelocity = velocity;
    playNoteLengthMs = juce::jmax (length, minimumNoteLengthMs);
}

void NoteMatrix::playNote (int note, int velocity, int lengthMs)
{
    // A note-on of velocity 0 is a note-off: it would end a note still sounding, and start none.
    if (! juce::isPositiveAndBelow (note, 128) || velocity <= 0)
        return;

    midi.sendNoteWithLength (portIndex.load (std::memory_order_relaxed), midiChannel.load (std::memory_order_relaxed),
                             note, velocity, lengthMs);
    announceNotePlayed (note);
}

void NoteMatrix::playMelodyNote (Melody& melody, int note)
{
    if (melody.getNoteOrder() == Melody::random)
    {
        // The draw replaces the selected note in sound only. An emptied list draws -1, which
        // playNote() drops.
        const auto drawn = melody.getRandomNote();
        playNote (drawn, playVelocity, playNoteLengthMs);
        melody.setLastRandomNote (drawn);
    }
    else
    {
        playNote (note, playVelocity, playNoteLengthMs);
    }

    // In random order too this is the selected note, not the drawn one: movementInputReceived()
    // compares it with the note of the next value to tell whether the band changed.
    melody.setLastNote (note);
}

void NoteMatrix::movementInputReceived (const std::shared_ptr<InputCombination>& combination, float value)
{
    if (! muteAndSoloAllow())
        return;

    const auto index = indexOfMelodyForCombination (combination);

    if (index < 0)
        return;

    auto& melody = *melodies[(size_t) index];
    if (auto* monitor = getSignalMonitor();
        monitor != nullptr && monitor->currentMovementSignalSource.load (std::memory_order_relaxed) == &melody)
        monitor->currentMovementSignalValue.store (value, std::memory_order_relaxed);

    updatePlayParameters (index);

    // With notes 60, 62, 64 and 65 over an input range of 0 to 1, and no last note yet, the values
    // 0.1, 0.2 and 0.3 select 60, 60 and 62: the first and third play.
    const auto note = melody.getNoteForValue (value);

    // Only a move into another note's band plays; an inactive scene neither plays nor moves on.
    if (note < 0 || note == melody.getLastNote() || ! canPlay())
        return;

    playMelodyNote (melody, note);
}

void NoteMatrix::movementStarted (const std::shared_ptr<InputCombination>& combination)
{
    if (! retriggerNotesWithQualifiers.load (std::memory_order_relaxed) || ! muteAndSoloAllow())
        return;

    const auto index = indexOfMelodyForCombination (combination);

    if (index < 0 || ! canPlay())
        return;

    updatePlayParameters (index);
    // A melody without a last note passes -1, which playNote() drops. The last note stays as it
    // is, so further movement within its band remains silent.
    playNote (melodies[(size_t) index]->getLastNote(), playVelocity, playNoteLengthMs);
}

void NoteMatrix::inputsLost (const std::shared_ptr<InputCombination>& combination)
{
    // The notes played ended by themselves, each sent with its note-off.
    if (const auto index = indexOfMelodyForCombination (combination); index >= 0)
        melodies[(size_t) index]->setLastNote (-1);
}

//==============================================================================
void NoteMatrix::scheduleNoteForPlayback (int note, int velocity, int lengthMs)
{
    // Bypasses playNote(), so the editors get no report, and carries its own velocity and length,
    // so that a preview leaves playVelocity and playNoteLengthMs alone.
    callOnDeviceThread (
        [this, note, velocity, lengthMs]
        {
            // Negative notes fail the unsigned comparison too; velocity 0 would be a note-off.
            if ((unsigned) note < 128u && velocity > 0)
                midi.sendNoteWithLength (portIndex.load(), midiChannel.load(), note, velocity, lengthMs);
        },
        DeviceThread::Delivery::droppable);
}

void NoteMatrix::playCurrentMelody()
{
    // Read before posting, while still on the message thread that owns the tree; a later change of
    // CurrentMelody does not affect this request.
    const auto index = (int) tree[IDs::CurrentMelody];

    callOnDeviceThread (
        [this, handle = getDeviceThreadHandle(), index]
        {
            if (! juce::isPositiveAndBelow (index, numMelodies))
                return;

            // The number of steps is fixed here: four notes give four events, 250 ms apart, and
            // notes added later gain no step.
            const auto count = melodies[(size_t) index]->getNumNotes();

            if (count <= 0)
                return;

            // Made once per request, which a performer asks for by hand: not the live path of movements.
            auto sequence = std::make_shared<EventSequenceTimer> (count, sequenceIntervalMs);
            // The sequence holds the handle rather than this, since its timer may fire after the
            // matrix was released; the lookup then yields nullptr and the step does nothing.
            sequence->onEvent = [handle, index] (int step)
            {
                if (auto* m = matrixOf (handle))
                    m->playSequenceStep (index, step);
            };

            getDeviceManager().getDeviceThread().addIntervalTimer (std::move (sequence));
        },
        DeviceThread::Delivery::droppable);
}

void NoteMatrix::playSequenceStep (int melodyIndex, int step)
{
    auto& melody = *melodies[(size_t) melodyIndex];

    // Notes removed meanwhile end the sequence early.
    if (step >= melody.getNumNotes())
        return;

    // Worked out anew at each step, so a velocity or length changed during the sequence takes
    // effect from the next note.
    updatePlayParameters (melodyIndex);
    // The message thread may shorten the list between the check above and this lookup, which then
    // gives -1 instead of a note.
    playMelodyNote (melody, melody.getNoteAt (step));
}

//==============================================================================
void NoteMatrix::announceNotePlayed (int note)
{
    // A full mailbox (the message thread stalled for a while) drops the report, never the note.
    played.post (note);
}

void NoteMatrix::deliverToEditors() { played.deliverNow(); }

void NoteMatrix::parameterValuesReached()
{
    // The flag is cleared before the value is read: a change arriving in between sets it again and
    // is delivered next time instead of being lost.
    if (velocityChanged.exchange (false, std::memory_order_acquire))
    {
        const auto value = latestVelocity.load (std::memory_order_relaxed);
        listeners.call ([value] (Listener& l) { l.parameterValueChanged (IDs::Velocity, value); });
    }

    if (noteLengthChanged.exchange (false, std::memory_order_acquire))
    {
        const auto value = latestNoteLength.load (std::memory_order_relaxed);
        listeners.call ([value] (Listener& l) { l.parameterValueChanged (IDs::NoteLength, value); });
    }
}

//==============================================================================
void NoteMatrix::prepareForDeletion()
{
    SafelyDeleted::prepareForDeletion();
    shutDownParameters();

    for (auto& melody : melodies)
        melody->getInputCombination()->setBeingDeleted();
}

void NoteMatrix::releaseOnDeviceThread()
{
    // The notes it played end by themselves: each was sent with its note-off.
    stopDeviceThreadCalls();
    detachParameters();

    for (auto& melody : melodies)
    {
        auto& combination = melody->getInputCombination();
        // The listener goes first, so that taking the inputs away cannot call back into this tool
        // through inputsLost().
        combination->removeListener (this);
        combination->removeAllInputIdentifiers();
    }
}
