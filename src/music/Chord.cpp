#include "music/Chord.h"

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

    block.clear();
    return block;
}

/** Note k's offset: negative spreads play together, and no offset runs past what an int holds. */
int offsetOf (int k, int spread, int extraMs = 0)
{
    const auto ms = (juce::int64) k * juce::jmax (0, spread) + extraMs;
    return (int) juce::jmin (ms, (juce::int64) std::numeric_limits<int>::max());
}

void add (juce::MidiBuffer& block, juce::uint8 status, int note, int velocity, int offsetMs)
{
    const juce::uint8 bytes[] = { status, (juce::uint8) (note & 0x7f), (juce::uint8) juce::jlimit (0, 127, velocity) };
    block.addEvent (bytes, 3, offsetMs);
}
} // namespace

Chord::Chord() : manager (MidiOutputManager::getInstance()), portIndex (MidiOutputManager::virtualPortIndex) {}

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

juce::uint8 Chord::getStatusNibble() const noexcept { return (juce::uint8) juce::jlimit (0, 15, channel.load() - 1); }

//==============================================================================
void Chord::sendNoteOns (std::optional<int> velocityOverride, std::optional<int> spreadOverride) const
{
    Snapshot snapshot;
    readNotes (snapshot);

    if (snapshot.count == 0)
        return;

    const auto v = velocityOverride.value_or (velocity.load());
    const auto spread = spreadOverride.value_or (noteSpread.load());
    const auto status = (juce::uint8) (0x90 | getStatusNibble());
    auto& block = getScratchBlock();

    for (int k = 0; k < snapshot.count; ++k)
        add (block, status, snapshot.values[(size_t) k], v, offsetOf (k, spread));

    manager->sendBlock (portIndex.load(), block);
}

void Chord::sendNoteOffs() const
{
    Snapshot snapshot;
    readNotes (snapshot);

    const auto status = (juce::uint8) (0x80 | getStatusNibble());

    for (int k = 0; k < snapshot.count; ++k)
    {
        auto& block = getScratchBlock();
        add (block, status, snapshot.values[(size_t) k], 0, 0);
        manager->sendBlock (portIndex.load(), block);
    }
}

void Chord::playPreview() const
{
    Snapshot snapshot;
    readNotes (snapshot);

    if (snapshot.count == 0)
        return;

    const auto v = velocity.load();
    const auto spread = noteSpread.load();
    const auto channelNibble = getStatusNibble();
    auto& block = getScratchBlock();

    for (int k = 0; k < snapshot.count; ++k)
    {
        const auto note = snapshot.values[(size_t) k];
        add (block, (juce::uint8) (0x90 | channelNibble), note, v, offsetOf (k, spread));
        add (block, (juce::uint8) (0x80 | channelNibble), note, 0, offsetOf (k, spread, previewLengthMs));
    }

    manager->sendBlock (portIndex.load(), block);
}
