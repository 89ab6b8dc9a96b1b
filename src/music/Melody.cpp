/*
 * Keeps one melody's notes in two forms: an array of number and creation time that the message
 * thread edits and sorts, and a flat list of numbers published from it for readers on other
 * threads. Tree callbacks change the array, then publish, so a change without a publish stays
 * unheard. Settings are cached in atomics, so that those readers need not touch the tree. The
 * lookups answer from the published list alone: by movement value, by position, at random or by
 * number.
 */
#include "music/Melody.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "model/MusicIDs.h"
#include "music/NoteMatrix.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
/** 0 to 32767 from a generator of the calling thread's own, so that no thread waits for another's draw. */
int drawRandom() noexcept
{
    thread_local std::minstd_rand generator { std::random_device {}() };
    return (int) (generator() % 32768u);
}
} // namespace

Melody::Melody (NoteMatrix* ownerToUse, SignalMonitor* monitor, DeviceManager& devices)
    : PropertyOwner (IDs::MELODY),
      owner (ownerToUse),
      signalMonitor (monitor),
      inputCombination (std::make_shared<InputCombination> (devices))
{
    declareProperty (IDs::NoteLengthInMs, 1000);
    declareProperty (IDs::Velocity, 100);
    declareProperty (IDs::NoteOrder, (int) byCreationTime);
    declareProperty (IDs::InputMin, 0.0);
    declareProperty (IDs::InputMax, 1.0);

    addRequiredChildType (IDs::NOTES);
    addRequiredChildType (IDs::INPUTCOMBINATION);

    mapper.setRanges (0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
}

Melody::~Melody()
{
    // The monitor may still hold this melody as its current movement source, a bare pointer that
    // must not outlive it.
    if (signalMonitor != nullptr)
        signalMonitor->forgetSource (this);
}

//==============================================================================
void Melody::addNoteEntry (const juce::ValueTree& note)
{
    // A refused note changes nothing, so there is nothing to publish; a new one stays last until
    // the next sort.
    if (addEntry (note))
        publish();
}

bool Melody::addEntry (const juce::ValueTree& note)
{
    const auto number = (int) note[IDs::NoteNumber];

    for (const auto& entry : entries)
        if (entry.noteNumber == number)
            return false;

    // Numbers are not range-checked here, so a tree could hold more distinct ones than fit; this
    // bound keeps publish() inside its fixed array.
    if (entries.size() >= maxNotes)
        return false;

    entries.add ({ number, (juce::int64) note[IDs::CreationTimeMs] });
    return true;
}

juce::Array<int> Melody::getNotes() const
{
    juce::Array<int> notes;

    for (const auto& entry : entries)
        notes.add (entry.noteNumber);

    return notes;
}

void Melody::sortAndPublish()
{
    // The order comes from the atomic, not the tree, so callers store a changed NoteOrder first.
    const auto order = noteOrder.load();

    // Note numbers are unique, so each order is total and any sort gives the same list.
    std::sort (entries.begin(), entries.end(),
               [order] (const Entry& a, const Entry& b)
               {
                   switch (order)
                   {
                       case byCreationTime:
                           if (a.creationTimeMs != b.creationTimeMs)
                               return a.creationTimeMs < b.creationTimeMs;
                           // Equal times go on to the pitch comparison: 64 and 60 stamped alike
                           // give 60, 64.
                           break;

                       case byCreationTimeLatestFirst:
                           if (a.creationTimeMs != b.creationTimeMs)
                               return a.creationTimeMs > b.creationTimeMs;
                           break;

                       case byPitchDescending: return a.noteNumber > b.noteNumber;

                       // byPitchAscending, random and unknown values end here, in ascending pitch.
                       default: break;
                   }

                   return a.noteNumber < b.noteNumber;
               });

    publish();
}

void Melody::publish()
{
    std::array<int, maxNotes> numbers;

    // Only the first entries.size() elements are set; the count passed on marks where they end.
    for (int i = 0; i < entries.size(); ++i)
        numbers[(size_t) i] = entries.getReference (i).noteNumber;

    published.publish (numbers.data(), entries.size());
}

//==============================================================================
int Melody::getNoteForValue (float value) const noexcept
{
    const auto position = mapper.map (value);

    return published.pick (
        [position] (int count)
        {
            // NaN has no band: it selects the first.
            const auto index = std::isnan (position) ? 0.0 : std::trunc ((double) count * (double) position);
            // With four notes, position 0.6 gives 2.4, cut to index 2; position 1.0 gives 4, held
            // to 3. The limit comes before the cast, since a double outside int's range must not
            // be converted.
            return (int) juce::jlimit (0.0, (double) (count - 1), index);
        });
}

int Melody::getRandomNote() const noexcept
{
    return published.pick ([] (int count) { return drawRandom() % count; });
}

int Melody::getNoteAt (int index) const noexcept
{
    return published.pick ([index] (int) { return index; });
}

bool Melody::containsNote (int noteNumber) const noexcept
{
    PublishedNotes::Snapshot snapshot;
    published.read (snapshot);
    // The search stops at the snapshot's count, because the values after it are not notes of the
    // list.
    return std::find (snapshot.values.begin(), snapshot.values.begin() + snapshot.count, noteNumber) !=
           snapshot.values.begin() + snapshot.count;
}

//==============================================================================
void Melody::refreshFromTree()
{
    if (! tree.isValid())
        return;

    inputCombination->setTree (tree.getChildWithName (IDs::INPUTCOMBINATION));

    // In tree order, so that of two nodes of one number the first is kept.
    entries.clearQuick();

    for (const auto& note : tree.getChildWithName (IDs::NOTES))
        if (note.hasType (IDs::NOTE))
            addEntry (note); // published once sorted

    noteOrder.store ((int) tree[IDs::NoteOrder]);
    // Runs even without notes, so that a list emptied above also replaces the published one.
    sortAndPublish();

    noteLengthMs.store ((int) tree[IDs::NoteLengthInMs]);
    velocity.store ((int) tree[IDs::Velocity]);

    mapper.setInputMin ((float) (double) tree[IDs::InputMin]);
    mapper.setInputMax ((float) (double) tree[IDs::InputMax]);
    mapper.setOutputMin (0.0f);
    mapper.setOutputMax (1.0f);
}

void Melody::valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property)
{
    // Listeners also hear changes in child nodes, whose properties must not be taken for the
    // melody's own.
    if (node != tree)
        return;

    if (property == IDs::NoteLengthInMs)
        noteLengthMs.store ((int) node[property]);
    else if (property == IDs::Velocity)
        velocity.store ((int) node[property]);
    else if (property == IDs::NoteOrder)
        refreshFromTree();
    else if (property == IDs::InputMin)
        mapper.setInputMin ((float) (double) node[property]);
    else if (property == IDs::InputMax)
        mapper.setInputMax ((float) (double) node[property]);
    else if (property == IDs::SelectedAsCurrentMovementSignalSource && signalMonitor != nullptr)
        signalMonitor->currentMovementSignalSource.store (this); // whatever the value announced
}

void Melody::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (! parent.hasType (IDs::NOTES) || ! child.hasType (IDs::NOTE) || parent.getParent() != tree)
        return;

    const auto number = (int) child[IDs::NoteNumber];

    // The performer hears every key pressed, also one already in the melody, whatever mute and the scene say.
    if (owner != nullptr)
        owner->scheduleNoteForPlayback (number, getVelocity(), getNoteLengthMs());

    addEntry (child);
    noteOrder.store ((int) tree[IDs::NoteOrder]);
    sortAndPublish();
}

void Melody::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (! parent.hasType (IDs::NOTES) || ! child.hasType (IDs::NOTE) || parent.getParent() != tree)
        return;

    const auto number = (int) child[IDs::NoteNumber];

    // Backwards, so that a removal shifts only entries already visited.
    for (int i = entries.size(); --i >= 0;)
        if (entries.getReference (i).noteNumber == number)
            entries.remove (i);

    // Removing leaves the others in order, so no sort is needed.
    publish();

    // An emptied melody forgets its last note, so that the first movement after a refill plays
    // even when it selects the same number.
    if (entries.isEmpty())
        lastNote.store (-1);
}
