/*
 * Plays a set of MIDI notes as note-on and note-off blocks, all at once or strummed one after
 * another. Edits change the notes array and publish a copy; start() reads that copy and freezes it
 * with port, channel, velocity and spread in the sounding record. startDueNotes(), called from
 * start() and then from continueStrum(), sends what the clock has made due, and end() and
 * endNote() send note-offs from the same record. Later edits therefore cannot change where a
 * started note is ended. playPreview() bypasses the record and puts the note-offs in its own
 * block.
 */
#include "music/Chord.h"

#include "core/Clock.h"
#include "outputs/MidiOutputManager.h"

#include <limits>

namespace
{
// The block a chord travels in, kept per sending thread, so that playing
// allocates only the first time on each thread.
juce::MidiBuffer& getScratchBlock()
{
    thread_local juce::MidiBuffer block = []
    {
        juce::MidiBuffer b;
        b.ensureSize (4096); // a preview of 128 notes: 256 events
        return b;
    }();

    // One buffer serves every call on the thread, so a caller has to send its block before
    // anything else here asks for one.
    block.clear();
    return block;
}

/** Note k's offset: negative spreads play together, and no offset runs past what an int holds. */
int offsetOf (int k, int spread, int extraMs = 0)
{
    // Widened to 64 bits before multiplying, since 127 times a large spread would overflow an int.
    const auto ms = (juce::int64) k * juce::jmax (0, spread) + extraMs;
    return (int) juce::jmin (ms, (juce::int64) std::numeric_limits<int>::max());
}

void add (juce::MidiBuffer& block, juce::uint8 status, int note, int velocity, int offsetMs)
{
    const juce::uint8 bytes[] = { status, (juce::uint8) (note & 0x7f), (juce::uint8) juce::jlimit (0, 127, velocity) };
    block.addEvent (bytes, 3, offsetMs);
}
} // namespace

Chord::Chord (MidiOutputManager& midiOutputs)
    : manager (midiOutputs),
      clock (midiOutputs.getEngine().getClock()),
      portIndex (MidiOutputManager::virtualPortIndex)
{
}

//==============================================================================
void Chord::addNote (int note)
{
    if (notes.contains (note) || notes.size() >= maxNotes)
        return;

    notes.add (note);
    notes.sort();
    publish();
}

void Chord::removeNote (int note)
{
    notes.removeAllInstancesOf (note);
    publish();
}

void Chord::clearNotes()
{
    notes.clear();
    publish();
}

// Channels 1 to 16 become 0 to 15; a channel of 0 or below gives 0, one above 16 gives 15.
juce::uint8 Chord::getStatusNibble() const noexcept { return (juce::uint8) juce::jlimit (0, 15, channel.load() - 1); }

//==============================================================================
bool Chord::start (std::optional<int> velocityOverride, std::optional<int> spreadOverride)
{
    // Runs before the checks below, so a start with no notes or with velocity 0 still silences the
    // previous chord.
    end();

    Snapshot snapshot;
    readNotes (snapshot);

    const auto v = juce::jlimit (0, 127, velocityOverride.value_or (velocity.load()));

    if (snapshot.count == 0 || v == 0)
        return false;

    auto& s = sounding;
    s.portIndex = portIndex.load();
    s.channelNibble = getStatusNibble();
    s.velocity = (juce::uint8) v;
    s.spread = juce::jmax (0, spreadOverride.value_or (noteSpread.load()));
    s.startMs = clock.getMillisecondCounter();
    s.count = snapshot.count;
    s.numStarted = 0;

    for (int k = 0; k < s.count; ++k)
    {
        s.notes[(size_t) k] = (juce::uint8) (snapshot.values[(size_t) k] & 0x7f);
        s.on[(size_t) k] = false;
        s.ended[(size_t) k] = false;
    }

    s.active = true;
    startDueNotes();
    return isStrumming();
}

bool Chord::continueStrum()
{
    if (isStrumming())
        startDueNotes();

    return isStrumming();
}

void Chord::startDueNotes()
{
    auto& s = sounding;
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x00000010 is 32
    // ms.
    const auto elapsed = (juce::int64) (juce::uint32) (clock.getMillisecondCounter() - s.startMs);
    auto& block = getScratchBlock();
    const auto status = (juce::uint8) (0x90 | s.channelNibble);

    // With a spread of 20 and 45 ms elapsed, notes 0, 1 and 2 (due at 0, 20 and 40) are started,
    // so a late poll catches up in one block.
    for (; s.numStarted < s.count && (juce::int64) s.numStarted * s.spread <= elapsed; ++s.numStarted)
    {
        const auto k = (size_t) s.numStarted;

        // endNote() got here first: the note counts as come due but stays silent.
        if (s.ended[k])
            continue;

        add (block, status, s.notes[k], s.velocity, 0);
        s.on[k] = true;
    }

    if (! block.isEmpty())
        manager.sendBlock (s.portIndex, block);

    finishIfDone();
}

void Chord::end()
{
    auto& s = sounding;

    if (! s.active)
        return;

    auto& block = getScratchBlock();
    const auto status = (juce::uint8) (0x80 | s.channelNibble);

    for (int k = 0; k < s.numStarted; ++k)
        if (s.on[(size_t) k])
            add (block, status, s.notes[(size_t) k], 0, 0);

    s.active = false;

    if (! block.isEmpty())
        manager.sendBlock (s.portIndex, block);
}

void Chord::endNote (int note)
{
    auto& s = sounding;

    if (! s.active)
        return;

    // Masked as start() masks the stored notes, or the comparison could miss.
    const auto number = (juce::uint8) (note & 0x7f);
    auto& block = getScratchBlock();

    // Goes up to count, not numStarted, so that a note still to come is marked ended and skipped
    // later.
    for (int k = 0; k < s.count; ++k)
    {
        const auto i = (size_t) k;

        if (s.notes[i] != number || s.ended[i])
            continue;

        if (s.on[i])
            add (block, (juce::uint8) (0x80 | s.channelNibble), number, 0, 0);

        s.on[i] = false;
        s.ended[i] = true;
    }

    if (! block.isEmpty())
        manager.sendBlock (s.portIndex, block);

    finishIfDone();
}

void Chord::finishIfDone() noexcept
{
    auto& s = sounding;

    // A chord whose every note has ended, or will never start, sounds no more.
    for (int k = 0; k < s.count; ++k)
        if (! s.ended[(size_t) k])
            return;

    s.active = false;
}

void Chord::playPreview() const
{
    Snapshot snapshot;
    readNotes (snapshot);
    const auto v = juce::jlimit (0, 127, velocity.load());

    // A velocity of 0 would make each note-on a note-off: the audition is silent.
    if (snapshot.count == 0 || v == 0)
        return;

    const auto spread = noteSpread.load();
    const auto channelNibble = getStatusNibble();
    auto& block = getScratchBlock();

    for (int k = 0; k < snapshot.count; ++k)
    {
        const auto note = snapshot.values[(size_t) k];
        add (block, (juce::uint8) (0x90 | channelNibble), note, v, offsetOf (k, spread));
        // With a spread of 20, note 2 goes on at 40 ms and off at 1540 ms.
        add (block, (juce::uint8) (0x80 | channelNibble), note, 0, offsetOf (k, spread, previewLengthMs));
    }

    manager.sendBlock (portIndex.load(), block);
}
