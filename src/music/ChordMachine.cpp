/*
 * Plays chords on a MIDI port in answer to input combinations, and keeps them in step with a
 * ValueTree that the editors change. Tree callbacks on the message thread update the Chord objects
 * and atomics, and queue onto the device thread whatever sends or ends notes. There
 * eventReceived() applies mute, solo, threshold and mode, then starts the chord, and StrumTimer
 * polls for the later notes of a strum. News travels back through a mailbox and through pairs of
 * value and flag, which the message thread turns into tree changes and listener calls.
 */
#include "music/ChordMachine.h"

#include "core/DeviceThread.h"
#include "core/IntervalTimer.h"
#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "music/InstrumentParameter.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/OutputIDs.h"

#include <cmath>
#include <limits>

/**
    Starts the notes of the strums that have come due, polled by the device
    thread every millisecond while a strum has notes to come; it leaves the
    device thread's list once none has, and joins it again with the next one.
*/
class ChordMachine::StrumTimer final : public IntervalTimer
{
public:
    explicit StrumTimer (ChordMachine& o) noexcept : IntervalTimer (1), owner (o) {}

    /** Device thread: polled from the next pass on, unless it is polled already. */
    void arm()
    {
        // A second strum may begin while the first is still polled; without this check the timer
        // would be added to the list twice.
        if (armed)
            return;

        armed = true;
        finished = false;
        started = false;
        owner.getDeviceManager().getDeviceThread().addIntervalTimer (owner.strumTimer);
    }

    /** Device thread: polled no more; the owner may go once its release has run. */
    void disarm() noexcept
    {
        armed = false;
        stop();
    }

    bool tick() override
    {
        // armed has to follow the result: a true return takes the timer off the list, and only
        // with armed false will the next arm() add it again.
        armed = owner.continueStrums();
        return ! armed;
    }

private:
    ChordMachine& owner;
    bool armed = false;
};

//==============================================================================
ChordMachine::ChordMachine (juce::ValueTree& node, Scene* scene, MidiOutputManager& midiOutputs)
    : Instrument (IDs::CHORDMACHINE, "Chord Machine", scene),
      midi (midiOutputs),
      strumTimer (std::make_shared<StrumTimer> (*this))
{
    declareProperty (IDs::CurrentChord, 0);
    declareProperty (IDs::Mode, (int) gate);
    declareProperty (IDs::EndChordsUponSceneSwitch, true);
    addRequiredChildType (IDs::CHORDLIST);

    for (auto& chord : chords)
        chord = std::make_unique<Chord> (midi);

    for (auto& combination : combinations)
    {
        combination = std::make_shared<InputCombination> (getDeviceManager());
        combination->addListener (this);
    }

    velocityParameter = addParameter (IDs::Velocity, "Velocity", 0.0f, 127.0f);
    spreadParameter = addParameter (IDs::NoteSpread, "Note Spread", 0.0f, 300.0f);

    // The device thread only leaves the value for the editors; the message thread tells them.
    velocityParameter->setValueCallback (
        [this] (float value)
        {
            // The value goes in before the flag is released, so that whoever acquires the flag in
            // parameterValuesReached() sees this value or a later one. Several changes between two
            // deliveries collapse into the latest.
            latestVelocity.store (value, std::memory_order_relaxed);
            velocityChanged.store (true, std::memory_order_release);
            played.wake();
        });

    spreadParameter->setValueCallback (
        [this] (float value)
        {
            latestSpread.store (value, std::memory_order_relaxed);
            spreadChanged.store (true, std::memory_order_release);
            played.wake();
        });

    // Left until the chords and combinations exist, as refreshFromTree() dereferences them.
    setTree (node);
}

ChordMachine::~ChordMachine()
{
    // Both callbacks capture this and write to its members, so they go before the members do.
    velocityParameter->setValueCallback (nullptr);
    spreadParameter->setValueCallback (nullptr);
}

//==============================================================================
void ChordMachine::setLatestTriggerValue (int chordIndex, float value) noexcept
{
    // eventReceived() calls this before checking its index, so the -1 of an unknown combination
    // has to be ignored here.
    if (juce::isPositiveAndBelow (chordIndex, numChords))
        latestTriggerValues[(size_t) chordIndex].exchange (value, std::memory_order_relaxed);
}

float ChordMachine::getLatestTriggerValue (int chordIndex) const noexcept
{
    if (! juce::isPositiveAndBelow (chordIndex, numChords))
        return 0.0f;

    return latestTriggerValues[(size_t) chordIndex].load (std::memory_order_relaxed);
}

void ChordMachine::clearLatestTriggerValues() noexcept
{
    for (auto& slot : latestTriggerValues)
        slot.exchange (0.0f, std::memory_order_relaxed);
}

void ChordMachine::addNoteToChord (juce::ValueTree chord, int midiNumber)
{
    auto notes = chord.getOrCreateChildWithName (IDs::NOTELIST, nullptr);

    for (const auto& note : notes)
        if ((int) note[IDs::MidiNumber] == midiNumber)
            return;

    // The list changes only in the tree; valueTreeChildAdded() then brings the Chord up to date
    // and auditions it.
    notes.appendChild (juce::ValueTree (IDs::NOTE, { { IDs::MidiNumber, midiNumber } }), nullptr);
}

void ChordMachine::removeNoteFromChord (juce::ValueTree chord, int midiNumber)
{
    auto notes = chord.getChildWithName (IDs::NOTELIST);

    for (const auto& note : notes)
    {
        if ((int) note[IDs::MidiNumber] == midiNumber)
        {
            // Returning at once matters, as the loop must not go on over a list that has just lost
            // a child.
            notes.removeChild (note, nullptr);
            return;
        }
    }
}

//==============================================================================
void ChordMachine::initialiseTree()
{
    auto list = tree.getChildWithName (IDs::CHORDLIST);

    // Tops up a short list: one with 5 chords gets 7 more, and a full or longer one is left as it
    // is.
    while (list.isValid() && list.getNumChildren() < numChords)
    {
        juce::ValueTree chord (IDs::CHORD, { { IDs::Velocity, 100 }, { IDs::NoteSpread, 0 }, { IDs::ChordName, "" } });
        chord.appendChild (juce::ValueTree (IDs::NOTELIST), nullptr);
        chord.appendChild (juce::ValueTree (IDs::INPUTCOMBINATION), nullptr);
        list.appendChild (chord, nullptr);
    }

    createMissingParameterTrees();
}

void ChordMachine::refreshFromTree()
{
    if (! tree.isValid())
        return;

    // Chords past the twelfth have no input and no record: they are left alone.
    const auto list = tree.getChildWithName (IDs::CHORDLIST);

    for (int i = 0; i < numChords && i < list.getNumChildren(); ++i)
    {
        auto chordNode = list.getChild (i);
        auto& chord = *chords[(size_t) i];

        combinations[(size_t) i]->setTree (chordNode.getOrCreateChildWithName (IDs::INPUTCOMBINATION, nullptr));
        chord.setVelocity ((int) chordNode[IDs::Velocity]);
        chord.setNoteSpread ((int) chordNode[IDs::NoteSpread]);
        // addNote() only adds, so notes no longer in the tree would linger without this.
        chord.clearNotes();

        for (const auto& note : chordNode.getChildWithName (IDs::NOTELIST))
            chord.addNote ((int) note[IDs::MidiNumber]);
    }

    bindParameterTrees();

    mode.store ((int) tree[IDs::Mode]);
    endChordsUponSceneSwitch.store ((bool) tree[IDs::EndChordsUponSceneSwitch]);
    muted.store ((bool) tree[IDs::Mute]);
    soloed.store ((bool) tree[IDs::Solo]);

    for (auto& chord : chords)
        chord->setChannel ((int) tree[IDs::MidiChannel]);

    updatePortIndex();
}

void ChordMachine::updatePortIndex()
{
    // Resolved from name to index here, so that starting a chord needs no string lookup. A chord
    // already sounding keeps the index it recorded at its start.
    const auto index = midi.getPortIndex (tree[IDs::MidiOutputPort].toString());

    for (auto& chord : chords)
        chord->setPortIndex (index);
}

int ChordMachine::chordIndexOf (const juce::ValueTree& node) const
{
    // Property changes arrive with the CHORD node itself, notes added or removed with their
    // NOTELIST, one level further down.
    const auto chordNode = node.hasType (IDs::NOTELIST) ? node.getParent() : node;

    if (! chordNode.hasType (IDs::CHORD) || chordNode.getParent() != tree.getChildWithName (IDs::CHORDLIST))
        return -1;

    const auto index = chordNode.getParent().indexOf (chordNode);
    // The thirteenth chord in the tree has index 12 and no Chord object, so it is reported as -1
    // like a foreign node.
    return index < numChords ? index : -1;
}

//==============================================================================
void ChordMachine::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    if (property == IDs::StopAllChords)
    {
        endAllChordsSoon();
        return;
    }

    if (node.hasType (IDs::CHORD))
    {
        const auto index = chordIndexOf (node);

        if (index < 0)
            return;

        if (property == IDs::SendChord)
        {
            // A request to send obeys mute and solo, and may be dropped since it only auditions;
            // the calls that end notes do not ask for droppable delivery.
            if (muteAndSoloAllow())
                callOnDeviceThread ([this, index] { chords[(size_t) index]->playPreview(); },
                                    DeviceThread::Delivery::droppable);
        }
        else if (property == IDs::Velocity)
        {
            chords[(size_t) index]->setVelocity ((int) node[property]);
        }
        else if (property == IDs::NoteSpread)
        {
            chords[(size_t) index]->setNoteSpread ((int) node[property]);
        }

        return;
    }

    if (node != tree)
        return;

    const auto value = node[property];

    if (property == IDs::MidiChannel)
    {
        for (auto& chord : chords)
            chord->setChannel ((int) value);
    }
    else if (property == IDs::Mode)
    {
        // A chord left ringing in "Trigger" would find no end in "Gate", where chords end only their own.
        mode.store ((int) value);
        endAllChordsSoon();
    }
    else if (property == IDs::Mute)
    {
        // Stored before the ends are queued, so that events handled after them already find the
        // machine muted.
        muted.store ((bool) value);

        if ((bool) value)
            endAllChordsSoon();
    }
    else if (property == IDs::Solo)
    {
        soloed.store ((bool) value);
    }
    else if (property == IDs::EndChordsUponSceneSwitch)
    {
        endChordsUponSceneSwitch.store ((bool) value);
    }
    else if (property == IDs::MidiOutputPort)
    {
        updatePortIndex();
    }
}

void ChordMachine::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (! child.hasType (IDs::NOTE))
        return;

    const auto index = chordIndexOf (parent);

    if (index < 0)
        return;

    // An audition of the chord as it now is, whatever mute and solo say: the performer is editing it.
    chords[(size_t) index]->addNote ((int) child[IDs::MidiNumber]);
    callOnDeviceThread ([this, index] { chords[(size_t) index]->playPreview(); }, DeviceThread::Delivery::droppable);
}

void ChordMachine::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! child.hasType (IDs::NOTE))
        return;

    const auto index = chordIndexOf (parent);

    if (index < 0)
        return;

    // A note taken out of a chord that sounds ends now, where it was started.
    const auto note = (int) child[IDs::MidiNumber];
    // Removed from the published notes first: a chord started before endNote() runs either lacks
    // the note or has it ended by that call. In the other order, a start in between could bring it
    // back.
    chords[(size_t) index]->removeNote (note);
    callOnDeviceThread ([this, index, note] { chords[(size_t) index]->endNote (note); });
}

void ChordMachine::sceneDeactivated()
{
    if (endChordsUponSceneSwitch.load())
        endAllChordsSoon();
}

void ChordMachine::endAllChordsSoon()
{
    // What each chord has sounding belongs to the device thread, so ending is queued there instead
    // of done by the caller.
    callOnDeviceThread ([this] { endAllChords(); });
}

void ChordMachine::endAllChords()
{
    for (auto& chord : chords)
        chord->end();
}

bool ChordMachine::isSounding() const noexcept
{
    for (auto& chord : chords)
        if (chord->isSounding())
            return true;

    return false;
}

bool ChordMachine::continueStrums()
{
    bool more = false;

    // The call stands left of the ||, so that it is made for each chord; the other way round, the
    // first strum with notes left would keep later chords waiting.
    for (auto& chord : chords)
        more = chord->continueStrum() || more;

    return more;
}

void ChordMachine::play (int index, std::optional<int> velocityOverride, std::optional<int> spreadOverride)
{
    if (chords[(size_t) index]->start (velocityOverride, spreadOverride))
        strumTimer->arm();
}

bool ChordMachine::muteAndSoloAllow() const noexcept
{
    return Instrument::muteAndSoloAllow (muted.load (std::memory_order_relaxed),
                                         soloed.load (std::memory_order_relaxed));
}

//==============================================================================
int ChordMachine::indexOf (const std::shared_ptr<InputCombination>& combination) const noexcept
{
    // Compares pointers; a null or unknown combination matches no slot and gives -1.
    for (int i = 0; i < numChords; ++i)
        if (combinations[(size_t) i] == combination)
            return i;

    return -1;
}

void ChordMachine::eventReceived (const std::shared_ptr<InputCombination>& combination, float value)
{
    const auto allowed = muteAndSoloAllow();
    const auto index = indexOf (combination);

    if (allowed)
        setLatestTriggerValue (index, value);

    // A value that is no number passes no threshold.
    if (combination == nullptr || ! combination->passesThreshold (value))
        return;

    if (index < 0 || ! canPlay())
        return;

    // An event that may not play still ends the chords it would have ended: silence is what mute asks for.
    if (mode.load (std::memory_order_relaxed) == trigger)
        endAllChords();

    if (! allowed)
        return;

    std::optional<int> velocityOverride, spreadOverride;

    // Only a parameter with inputs overrides; otherwise the optional stays empty and start() uses
    // the velocity stored in the chord.
    if (velocityParameter->hasInputs())
        velocityOverride = Instrument::wholeValueOf (velocityParameter->getCurrentValue(), 0, 127);

    if (spreadParameter->hasInputs())
        spreadOverride =
            Instrument::wholeValueOf (spreadParameter->getCurrentValue(), 0, std::numeric_limits<int>::max());

    play (index, velocityOverride, spreadOverride);
    announceChordPlayed (index);
}

void ChordMachine::eventEnded (const std::shared_ptr<InputCombination>& combination)
{
    // The end of a chord is never held back: not by mute or solo, nor by the scene having been left.
    const auto index = indexOf (combination);

    // In trigger mode a release does nothing: the chord rings on until something else, such as the
    // next event that passes its threshold, ends it.
    if (index >= 0 && mode.load (std::memory_order_relaxed) == gate)
        chords[(size_t) index]->end();
}

void ChordMachine::inputsLost (const std::shared_ptr<InputCombination>& combination)
{
    // Ends the chord in whatever mode, unlike eventEnded(): with its inputs gone, no later event
    // of this combination can be counted on.
    if (const auto index = indexOf (combination); index >= 0)
        chords[(size_t) index]->end();
}

//==============================================================================
void ChordMachine::announceChordPlayed (int index)
{
    // A full mailbox (the message thread stalled for a while) drops the report, never the chord.
    played.post (index);
}

void ChordMachine::deliverToEditors() { played.deliverNow(); }

// ValueTree::setProperty() with an unchanged value notifies nobody, hence the explicit message.
// hasProperty() is needed because a missing property reads as 0, which would pass for chord 0 on
// its first play.
void ChordMachine::chordPlayedReached (int index)
{
    // The same chord again is still news to the editor: it hears the property announced.
    if (tree.hasProperty (IDs::ChordPlayed) && (int) tree[IDs::ChordPlayed] == index)
        tree.sendPropertyChangeMessage (IDs::ChordPlayed);
    else
        tree.setProperty (IDs::ChordPlayed, index, nullptr);
}

void ChordMachine::parameterValuesReached()
{
    // The flag is cleared before the value is read: a change arriving in between sets it again and
    // is delivered next time, at worst repeating a value, never losing the latest.
    if (velocityChanged.exchange (false, std::memory_order_acquire))
    {
        const auto value = latestVelocity.load (std::memory_order_relaxed);
        listeners.call ([value] (Listener& l) { l.parameterValueChanged (IDs::Velocity, value); });
    }

    if (spreadChanged.exchange (false, std::memory_order_acquire))
    {
        const auto value = latestSpread.load (std::memory_order_relaxed);
        listeners.call ([value] (Listener& l) { l.parameterValueChanged (IDs::NoteSpread, value); });
    }
}

//==============================================================================
void ChordMachine::prepareForDeletion()
{
    SafelyDeleted::prepareForDeletion();
    shutDownParameters();

    for (auto& combination : combinations)
        combination->setBeingDeleted();
}

void ChordMachine::releaseOnDeviceThread()
{
    // The sources of new chords are shut off first, queued calls, parameters and then the
    // combinations' events, because a chord started after the final endAllChords() would have
    // nobody left to end it.
    stopDeviceThreadCalls();
    detachParameters();

    for (auto& combination : combinations)
    {
        combination->removeListener (this);
        combination->removeAllInputIdentifiers();
    }

    // Nothing can start a chord any more: what still sounds ends here.
    endAllChords();
    // Comes last, since a chord start could have armed the timer up to the point where the
    // listeners were removed.
    strumTimer->disarm();
}
