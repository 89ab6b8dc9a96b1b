/*
 * Turns mapping values into MIDI messages and remembers the notes it started, so that it can end
 * them where they began. Settings live in a value tree; its callbacks copy them into relaxed
 * atomics, which are loaded again for each value sent. The list of started notes has no lock or
 * atomics, so sending, withholding and ending must all stay on the device thread. A new node gets
 * its channel and a controller number before the property defaults are declared and the tree is
 * set.
 */
#include "outputs/MidiOutputDevice.h"

#include "core/ModelIDs.h"
#include "outputs/MidiOutputManager.h"
#include "outputs/NoteOrigin.h"

#include <cmath>
#include <set>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

/** The value as the message's number: nearest integer, ties to even, limited to 0..limit. */
int toMidiValue (float value, int limit) noexcept
{
    // NaN would pass through the limiting unchanged, and converting it to int is undefined.
    if (std::isnan (value))
        return 0;

    // In the default rounding mode 0.5 gives 0, while 1.5 and 2.5 both give 2. With a limit of
    // 127, 130.2 ends up as 127.
    const auto rounded = std::nearbyint ((double) value);
    return (int) juce::jlimit (0.0, (double) limit, rounded);
}

struct MessageTypeText
{
    const char* name;
    const char* prefix;
};

// Indexed by MessageType, so the entries must keep the order of the enum.
constexpr MessageTypeText messageTypeTexts[] = {
    { "Note On", "ON " },        { "Note Off", "OFF " },  { "Note with Length", "NL " },
    { "Control Change", "CC " }, { "Pitch Bend", "PB " }, { "Program Change", "PC " },
};
} // namespace

MidiOutputDevice::MidiOutputDevice (const juce::ValueTree& node, MidiOutputManager& midiOutputs,
                                    const EngineFlags& flags)
    : PropertyOwner (IDs::MIDIOUTPUT),
      OutputDevice (flags),
      manager (midiOutputs),
      portIndex (MidiOutputManager::virtualPortIndex)
{
    // Only a node with neither property counts as new; one that has either keeps what it has.
    if (! node.hasProperty (IDs::Channel) && ! node.hasProperty (IDs::MIDINumber))
    {
        // A ValueTree copy refers to the same data, so writing to this one fills in the const
        // node.
        auto fresh = node;
        assignChannelAndNumber (fresh);
    }

    declareProperty (IDs::MidiOutputPort, MidiOutputManager::virtualPortName);
    declareProperty (IDs::MessageType, (int) controlChange);
    declareProperty (IDs::Channel, 1);
    declareProperty (IDs::MIDINumber, 60);
    declareProperty (IDs::NoteLength, 1000);
    setTree (node);
}

void MidiOutputDevice::refreshFromTree()
{
    bindMuteAndSolo();

    channel.store ((int) tree.getProperty (IDs::Channel), relaxed);
    midiNumber.store ((int) tree.getProperty (IDs::MIDINumber), relaxed);
    messageType.store ((int) tree.getProperty (IDs::MessageType), relaxed);
    noteLength.store ((int) tree.getProperty (IDs::NoteLength), relaxed);
    // The name is resolved to an index here, so that the device thread needs no string lookup when
    // it sends.
    portIndex.store (manager.getPortIndex (tree.getProperty (IDs::MidiOutputPort).toString()), relaxed);
}

void MidiOutputDevice::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (! changed.hasType (IDs::MIDIOUTPUT))
        return;

    if (property == IDs::MessageType)
        messageType.store ((int) changed.getProperty (property), relaxed);
    else if (property == IDs::MIDINumber)
        midiNumber.store ((int) changed.getProperty (property), relaxed);
    else if (property == IDs::NoteLength)
        noteLength.store ((int) changed.getProperty (property), relaxed);
    else if (property == IDs::Channel)
    {
        channel.store ((int) changed.getProperty (property), relaxed);
        // Makes the next new output start on this channel. refreshFromTree() does not do so, so
        // merely loading an output leaves the last channel alone.
        manager.setLastChannel ((int) changed.getProperty (property));
    }
    else if (property == IDs::MidiOutputPort)
        portIndex.store (manager.getPortIndex (changed.getProperty (property).toString()), relaxed);
}

//==============================================================================
void MidiOutputDevice::sendValueToOutput (float value)
{
    // Loaded once, so that one value is handled as a single type throughout, even if the type is
    // edited meanwhile.
    const auto type = messageType.load (relaxed);
    const auto port = portIndex.load (relaxed);
    const auto number = (juce::uint8) (midiNumber.load (relaxed) & 0x7f);
    // Channels count from 1 but the status byte from 0: channel 1 gives 0, 16 gives 15, and 20 is
    // held at 15.
    const auto nibble = (juce::uint8) juce::jlimit (0, 15, channel.load (relaxed) - 1);
    const auto v = toMidiValue (value, type == pitchBend ? 16383 : 127);

    // Notes started while this output played notes end before it sends anything else.
    if (numStarted > 0 && type != noteOn && type != noteOff)
        endStartedNotes (false);

    switch (type)
    {
        case noteOn:
            if (v > 0)
            {
                // Recorded before it is sent, because a full list first sends the end of its
                // oldest note.
                noteStarted (port, nibble, number);
                manager.sendMessage (port, juce::MidiMessage (0x90 | nibble, number, v));
            }
            else if (numStarted > 0)
            {
                // Ends every started note at its own port, channel and number, even if the
                // settings have changed since.
                endStartedNotes (true);
            }
            else
            {
                manager.sendMessage (port, juce::MidiMessage (0x90 | nibble, number, 0));
            }

            break;

        case noteOff:
            // The value plays no part here: 0 and 127 alike end the started notes or, with none
            // started, send one note-off for the current number.
            if (numStarted > 0)
                endStartedNotes (false);
            else
                manager.sendMessage (port, juce::MidiMessage (0x80 | nibble, number, 0));

            break;

        case noteWithLength:
            // Passes the stored channel and number without the limits applied above, and adds
            // nothing to the started notes.
            manager.sendNoteWithLength (port, channel.load (relaxed), midiNumber.load (relaxed), v,
                                        noteLength.load (relaxed));
            break;

        case controlChange: manager.sendMessage (port, juce::MidiMessage (0xb0 | nibble, number, v & 0x7f)); break;

        // The 14-bit value goes out low seven bits first: 8192 is sent as 0 and 64, 16383 as 127
        // and 127.
        case pitchBend: manager.sendMessage (port, juce::MidiMessage (0xe0 | nibble, v & 0x7f, (v >> 7) & 0x7f)); break;

        case programChange: manager.sendMessage (port, juce::MidiMessage (0xc0 | nibble, v & 0x7f)); break;

        default: break;
    }
}

void MidiOutputDevice::valueWithheld (float value)
{
    if (numStarted == 0)
        return;

    const auto type = messageType.load (relaxed);

    // Mirrors sendValueToOutput(): as note-off any value ends the notes, as note-on only one that
    // rounds to 0, such as 0.4. With other types the notes stay until a value is sent or they are
    // ended explicitly.
    if (type == noteOff || (type == noteOn && toMidiValue (value, 127) == 0))
        endStartedNotes (type == noteOn);
}

void MidiOutputDevice::endNotes() { endStartedNotes (messageType.load (relaxed) == noteOn); }

void MidiOutputDevice::endNotesOf (const NoteOrigin& origin)
{
    const auto asNoteOn = messageType.load (relaxed) == noteOn;
    // The slot for the next surviving note. It never passes i, so no unread entry is overwritten:
    // with origins A, B, A, ending A moves B to slot 0 and leaves a count of 1.
    int kept = 0;

    // In place, in order: the notes of other origins keep their age.
    for (int i = 0; i < numStarted; ++i)
    {
        const auto note = started[(size_t) i];

        if (note.origin == &origin)
            endNote (note, asNoteOn);
        else
            started[(size_t) kept++] = note;
    }

    numStarted = kept;
}

void MidiOutputDevice::noteStarted (int port, juce::uint8 nibble, juce::uint8 note)
{
    // Full: the oldest ends now, so that none is forgotten while it sounds.
    if (numStarted == maxStartedNotes)
    {
        // A reference into the first slot, so its end must be sent before the shift below
        // overwrites it.
        const auto& oldest = started.front();
        manager.sendMessage (oldest.portIndex, juce::MidiMessage (0x80 | oldest.channelNibble, oldest.note, 0));
        // The other fifteen notes move to slots 0 to 14, which leaves slot 15 for the new one.
        std::move (started.begin() + 1, started.end(), started.begin());
        --numStarted;
    }

    started[(size_t) numStarted++] = { port, nibble, note, NoteOrigin::current() };
}

void MidiOutputDevice::endStartedNotes (bool asNoteOnOfVelocityZero)
{
    for (int i = 0; i < numStarted; ++i)
        endNote (started[(size_t) i], asNoteOnOfVelocityZero);

    numStarted = 0;
}

void MidiOutputDevice::endNote (const StartedNote& n, bool asNoteOnOfVelocityZero)
{
    const auto status = asNoteOnOfVelocityZero ? 0x90 : 0x80;
    manager.sendMessage (n.portIndex, juce::MidiMessage (status | n.channelNibble, n.note, 0));
}

//==============================================================================
juce::String MidiOutputDevice::getMessageTypeName (int type)
{
    if (type < 0 || type >= (int) std::size (messageTypeTexts))
        return "Midi Type Name Error";

    return messageTypeTexts[type].name;
}

juce::String MidiOutputDevice::getSummaryText (const juce::ValueTree& node)
{
    const auto type = (int) node.getProperty (IDs::MessageType);
    const auto channelText = juce::String ((int) node.getProperty (IDs::Channel));

    // Relies on the enum order: the types from noteOn to controlChange show a number after the
    // channel. Type 0 on channel 2 with number 60 gives "ON 2/60".
    if (type >= noteOn && type <= controlChange)
        return messageTypeTexts[type].prefix + channelText + "/" +
               juce::String ((int) node.getProperty (IDs::MIDINumber));

    if (type == pitchBend || type == programChange)
        return messageTypeTexts[type].prefix + channelText;

    return "FIX";
}

const std::array<int, 126>& MidiOutputDevice::getPreferredControllerNumbers()
{
    // Built on the first call and shared by later ones.
    static const auto numbers = []
    {
        std::array<int, 126> list {};
        size_t count = 0;
        std::set<int> taken;

        const auto add = [&] (int n)
        {
            // insert() tells whether the number is new, so one listed earlier keeps its earlier
            // place.
            if (taken.insert (n).second)
                list[count++] = n;
        };

        for (int n = 20; n <= 31; ++n)
            add (n);
        for (int n = 85; n <= 87; ++n)
            add (n);
        add (89);
        add (90);
        for (int n = 102; n <= 119; ++n)
            add (n);
        for (int n : { 3, 9, 14, 15 })
            add (n);
        // The lines above place 12 + 3 + 2 + 18 + 4 = 39 numbers. This adds the other 87 in
        // ascending order, beginning 2, 4, 5 because 3 is already placed.
        for (int n = 2; n <= 127; ++n)
            add (n);

        jassert (count == list.size());
        return list;
    }();

    return numbers;
}

void MidiOutputDevice::assignChannelAndNumber (juce::ValueTree& node)
{
    const auto newChannel = manager.getLastChannel();
    // Limited as in sendValueToOutput(), so that channels are compared as they are sent. The node
    // itself is given the unlimited value.
    const auto occupiedChannel = juce::jlimit (1, 16, newChannel);
    std::set<int> occupied;

    // Mapping output, output list, scene, arrangement.
    const auto arrangement = node.getParent().getParent().getParent().getParent();

    // A node without these ancestors yields an invalid tree, so nothing is visited and the first
    // preferred number, 20, is chosen.
    for (const auto& scene : arrangement)
    {
        for (const auto& mappingOutput : scene.getChildWithName (IDs::MAPPINGOUTPUTLIST))
        {
            if (! mappingOutput.hasType (IDs::MAPPINGOUTPUT))
                continue;

            for (const auto& output : mappingOutput)
            {
                if (! output.hasType (IDs::MIDIOUTPUT) || output == node)
                    continue;

                // Numbers are masked as they are when sent: a stored 148 occupies 20.
                if ((int) output.getProperty (IDs::MessageType) == controlChange &&
                    juce::jlimit (1, 16, (int) output.getProperty (IDs::Channel)) == occupiedChannel)
                    occupied.insert ((int) output.getProperty (IDs::MIDINumber) & 0x7f);
            }
        }
    }

    const auto& preferred = getPreferredControllerNumbers();
    // Kept when every preferred number is occupied, so the new output then shares 20 with another.
    auto number = preferred.front();

    for (auto n : preferred)
    {
        if (occupied.count (n) == 0)
        {
            number = n;
            break;
        }
    }

    node.setProperty (IDs::Channel, newChannel, nullptr);
    node.setProperty (IDs::MIDINumber, number, nullptr);
}
