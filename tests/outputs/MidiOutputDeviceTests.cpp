/*
 * Checks the exact MIDI bytes an output device sends, their timing and port, and the defaults and
 * controller numbers it writes into its node. A sending test builds a node, makes a device on it,
 * calls sendValueToOutput and then deliverDue, and only after that reads what the driver recorded.
 * The node stays live: changing a property afterwards changes what the device does next. Records
 * pile up within a test, so loops note the count beforehand and look only past it. The last two
 * tests call static functions and need no port or fixture.
 */
#include "core/ModelIDs.h"
#include "outputs/MidiOutputDevice.h"
#include "support/MidiOutputTest.h"

#include <set>

using Bytes = std::vector<juce::uint8>;
using ByteList = std::vector<Bytes>;

namespace
{
/** ARRANGEMENT > SCENE > MAPPINGOUTPUTLIST > MAPPINGOUTPUT > MIDIOUTPUT, as a project holds them. */
struct ArrangementTree
{
    explicit ArrangementTree (MidiOutputManager& m) : midi (m) {}

    juce::ValueTree mappingOutput (int scene = 0)
    {
        // Scenes are made on demand up to the index asked for: on an empty arrangement, scene 1
        // appends two, and a later call for scene 0 appends none.
        while (arrangement.getNumChildren() <= scene)
        {
            juce::ValueTree s ("SCENE");
            s.appendChild (juce::ValueTree (IDs::MAPPINGOUTPUTLIST), nullptr);
            arrangement.appendChild (s, nullptr);
        }

        juce::ValueTree output (IDs::MAPPINGOUTPUT);
        // A ValueTree is a reference to shared data, so the output returned below is the same node
        // that now sits in the list, and children added to it become part of the arrangement.
        arrangement.getChild (scene).getChildWithName (IDs::MAPPINGOUTPUTLIST).appendChild (output, nullptr);
        return output;
    }

    /** Adds a fresh MIDIOUTPUT node and makes its device, as a mapping output does. */
    std::shared_ptr<MidiOutputDevice> addMidiOutput (int scene = 0)
    {
        auto parent = mappingOutput (scene);
        juce::ValueTree node (IDs::MIDIOUTPUT);
        // The node joins the tree before its device is made, because the number the constructor
        // picks depends on the other outputs in the arrangement.
        parent.appendChild (node, nullptr);
        auto device = std::make_shared<MidiOutputDevice> (node, midi, flags);
        devices.push_back (device);
        return device;
    }

    MidiOutputManager& midi;
    EngineFlags flags;
    juce::ValueTree arrangement { "ARRANGEMENT" };
    // Keeps the devices alive and in creation order, so a test can reach one by index. Being
    // declared last, it is destroyed first, so its references go before the tree and flags do.
    std::vector<std::shared_ptr<MidiOutputDevice>> devices;
};

// Takes the type as a plain int so that tests can pass values outside the known types, such as 9
// or -1. Port, note length, mute and solo are left unset.
juce::ValueTree midiNode (int type, int channel, int number)
{
    juce::ValueTree node (IDs::MIDIOUTPUT);
    node.setProperty (IDs::MessageType, type, nullptr);
    node.setProperty (IDs::Channel, channel, nullptr);
    node.setProperty (IDs::MIDINumber, number, nullptr);
    return node;
}
} // namespace

class MidiOutputDeviceTest : public MidiOutputTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so the base setup has to be called here or it
        // would not run.
        MidiOutputTest::SetUp();
        openVirtualPort();
    }
};

TEST_F (MidiOutputDeviceTest, ValuesBecomeExactBytes)
{
    using M = MidiOutputDevice;

    struct Case
    {
        int type, channel, number;
        float value;
        Bytes expected; // empty: nothing is sent
    };

    // The low half of the status byte is the channel less one, so program change on channel 3
    // gives 0xc2. Values are limited to the message's range: 127.6 gives 127, not 128, and pitch
    // bend 20000 gives 16383, sent as 0x7f 0x7f. Pitch bend puts the low seven bits first, so
    // 8192, which is 64 * 128, becomes 0x00 0x40.
    const Case cases[] = {
        { M::controlChange, 1, 20, 127.6f, { 0xb0, 20, 127 } },
        { M::controlChange, 1, 20, -5.0f, { 0xb0, 20, 0 } },
        { M::controlChange, 1, 20, 62.5f, { 0xb0, 20, 62 } }, // ties go to the even number
        { M::controlChange, 1, 20, 63.5f, { 0xb0, 20, 64 } },
        { M::controlChange, 1, 20, std::nanf (""), { 0xb0, 20, 0 } },
        { M::controlChange, 1, 20 + 128, 1.0f, { 0xb0, 20, 1 } }, // number masked to seven bits
        { M::pitchBend, 1, 60, 20000.0f, { 0xe0, 0x7f, 0x7f } },
        { M::pitchBend, 1, 60, 8192.0f, { 0xe0, 0x00, 0x40 } },
        { M::programChange, 3, 60, 5.4f, { 0xc2, 5 } }, // the value is the program, not MIDINumber
        { M::noteOn, 2, 64, 99.0f, { 0x91, 64, 99 } },
        { M::noteOn, 1, 64, 0.0f, { 0x90, 64, 0 } },
        { M::noteOff, 1, 64, 99.0f, { 0x80, 64, 0 } },     // the value is not used
        { M::controlChange, 0, 7, 1.0f, { 0xb0, 7, 1 } },  // channel 0 acts as 1
        { M::controlChange, 17, 7, 1.0f, { 0xbf, 7, 1 } }, // channel 17 as 16
        { 9, 1, 7, 1.0f, {} },
    };

    for (const auto& c : cases)
    {
        // A new device for each case has no started note. Otherwise the note-on of value 0 on
        // channel 1 could end the note 64 that the case before it started on channel 2.
        auto device = std::make_shared<MidiOutputDevice> (midiNode (c.type, c.channel, c.number), midi(), flags());
        const auto before = virtualDriver.getSent().size();
        device->sendValueToOutput (c.value);
        deliverDue();

        const auto sent = virtualDriver.getSentBytes();
        // An assertion that stops the test, since reading the last message below makes sense only
        // if this case sent one.
        ASSERT_EQ (sent.size() - before, c.expected.empty() ? 0u : 1u) << "type " << c.type << " value " << c.value;

        if (! c.expected.empty())
        {
            EXPECT_EQ (sent.back(), c.expected) << "type " << c.type << " value " << c.value;
        }
    }
}

TEST_F (MidiOutputDeviceTest, NoteWithLengthSendsItsNoteOffNoteLengthLater)
{
    // Channel 4 shows as 0x93 for the start and 0x83 for the end. The value 300 is limited to
    // velocity 127.
    auto node = midiNode (MidiOutputDevice::noteWithLength, 4, 64);
    node.setProperty (IDs::NoteLength, 250, nullptr);
    auto device = std::make_shared<MidiOutputDevice> (node, midi(), engine->getFlags());
    const auto start = clock.getMillisecondCounter();

    device->sendValueToOutput (300.0f);
    deliverDue();
    // Steps to one millisecond before the end and then onto it, so a note-off that comes early
    // fails the count of one, and one that comes late fails the count of two.
    clock.advance (249);
    deliverDue();
    EXPECT_EQ (virtualDriver.getSent().size(), 1u);
    clock.advance (1);
    deliverDue();

    const auto sent = virtualDriver.getSent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].bytes, Bytes ({ 0x93, 64, 127 }));
    EXPECT_EQ (sent[0].time, start);
    // The timed end is a real note-off, unlike the velocity 0 note-on that ends a note on a Note
    // On output.
    EXPECT_EQ (sent[1].bytes, Bytes ({ 0x83, 64, 0 }));
    EXPECT_EQ (sent[1].time, start + 250);
}

TEST_F (MidiOutputDeviceTest, ANoteItStartedEndsOnceWhereItBeganWhateverChangedMeanwhile)
{
    using M = MidiOutputDevice;

    struct Case
    {
        const char* what;
        std::function<void (M&, juce::ValueTree&)> thenEnd;
        // The end carries the channel and number the note began with. Its form depends on the type
        // at that moment: a note-on of velocity 0 while the output is still Note On, a note-off
        // once the type has changed.
        ByteList expected; // after the note-on { 0x91, 64, 100 }
    };

    const auto set = [] (juce::ValueTree& node, const juce::Identifier& property, juce::var value)
    { node.setProperty (property, value, nullptr); };

    const Case cases[] = {
        { "ended as it began", [] (M& d, juce::ValueTree&) { d.sendValueToOutput (0.0f); }, { { 0x91, 64, 0 } } },
        { "channel changed",
          [&] (M& d, juce::ValueTree& n)
          {
              set (n, IDs::Channel, 5);
              d.sendValueToOutput (0.0f);
              d.sendValueToOutput (0.0f); // nothing sounds: the output's own note-on of velocity 0
          },
          { { 0x91, 64, 0 }, { 0x94, 64, 0 } } },
        { "number changed",
          [&] (M& d, juce::ValueTree& n)
          {
              // The zero ends note 64, which is sounding. Nothing is sent for 67, which was never
              // started.
              set (n, IDs::MIDINumber, 67);
              d.sendValueToOutput (0.0f);
          },
          { { 0x91, 64, 0 } } },
        { "made a controller",
          [&] (M& d, juce::ValueTree& n)
          {
              // The first value after the change sends the pending note-off ahead of its own
              // controller message. The second finds nothing pending and sends only the
              // controller.
              set (n, IDs::MessageType, (int) M::controlChange);
              d.sendValueToOutput (50.0f);
              d.sendValueToOutput (51.0f);
          },
          { { 0x81, 64, 0 }, { 0xb1, 64, 50 }, { 0xb1, 64, 51 } } },
        { "made a note-off output",
          [&] (M& d, juce::ValueTree& n)
          {
              // Ending the started note 64 takes the place of the output's own note-off, so no
              // message for 70 appears.
              set (n, IDs::MessageType, (int) M::noteOff);
              set (n, IDs::MIDINumber, 70);
              d.sendValueToOutput (1.0f);
          },
          { { 0x81, 64, 0 } } },
        { "held back by mute or solo",
          [] (M& d, juce::ValueTree&)
          {
              d.valueWithheld (90.0f); // a held-back start ends nothing
              d.valueWithheld (0.0f);
          },
          { { 0x91, 64, 0 } } },
        { "retired", [] (M& d, juce::ValueTree&) { d.endNotes(); }, { { 0x91, 64, 0 } } },
        { "started twice",
          [] (M& d, juce::ValueTree&)
          {
              // A repeated start of the same note is counted again, so two starts are matched by
              // two ends by the time the closing endNotes has run.
              d.sendValueToOutput (100.0f);
              d.sendValueToOutput (0.0f);
          },
          { { 0x91, 64, 100 }, { 0x91, 64, 0 }, { 0x91, 64, 0 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto node = midiNode (M::noteOn, 2, 64);
        auto device = std::make_shared<MidiOutputDevice> (node, midi(), engine->getFlags());
        const auto before = virtualDriver.getSent().size();

        device->sendValueToOutput (100.0f);
        c.thenEnd (*device, node);
        // Run after every case: a note that was still held would add a message here and break the
        // exact comparison below.
        device->endNotes(); // nothing is left to end
        deliverDue();

        const auto sent = virtualDriver.getSentBytes();
        // Guarantees that the first new message exists, so that the index and the iterator one
        // past it are valid.
        ASSERT_GE (sent.size() - before, 1u);
        EXPECT_EQ (sent[before], Bytes ({ 0x91, 64, 100 }));
        EXPECT_EQ (ByteList (sent.begin() + (std::ptrdiff_t) before + 1, sent.end()), c.expected);
    }

    // One note more than an output keeps track of ends the oldest first.
    auto node = midiNode (M::noteOn, 1, 0);
    auto device = std::make_shared<MidiOutputDevice> (node, midi(), engine->getFlags());
    const auto before = virtualDriver.getSent().size();

    // The bound is inclusive, so this starts one note more than the limit, each with its own
    // number. With a limit of 4, numbers 0 to 4 would give five note-ons and one note-off, six
    // messages in all.
    for (int n = 0; n <= M::maxStartedNotes; ++n)
    {
        node.setProperty (IDs::MIDINumber, n, nullptr);
        device->sendValueToOutput (100.0f);
    }

    deliverDue();
    const auto sent = virtualDriver.getSentBytes();
    ASSERT_EQ (sent.size() - before, (size_t) M::maxStartedNotes + 2);
    // The note-off for note 0 comes just before the note-on that needed the room. With a limit of
    // 4, four note-ons take offsets 0 to 3, the note-off 4 and the last note-on 5.
    EXPECT_EQ (sent[before + (size_t) M::maxStartedNotes], Bytes ({ 0x80, 0, 0 }));
}

TEST_F (MidiOutputDeviceTest, MirrorsAndPortFollowTheNode)
{
    hardware.plug ("Synth");
    auto node = midiNode (MidiOutputDevice::controlChange, 1, 20);
    auto device = std::make_shared<MidiOutputDevice> (node, midi(), engine->getFlags());
    EXPECT_EQ (device->getPortIndex(), MidiOutputManager::virtualPortIndex);

    node.setProperty (IDs::MidiOutputPort, "Synth", nullptr);
    // The new port index is read only after pending messages have been handled and the device
    // thread has emptied its work.
    testing_support::pumpMessages();
    drainDeviceThread();
    EXPECT_EQ (device->getPortIndex(), 0);

    // Type, channel and number take effect at once: the send follows with no message pumping in
    // between.
    node.setProperty (IDs::MessageType, MidiOutputDevice::noteOn, nullptr);
    node.setProperty (IDs::Channel, 2, nullptr);
    node.setProperty (IDs::MIDINumber, 61, nullptr);
    device->sendValueToOutput (90.0f);
    deliverDue();
    EXPECT_EQ (hardware.getSentBytes ("Synth"), ByteList ({ { 0x91, 61, 90 } }));
    EXPECT_TRUE (virtualDriver.getSent().empty());

    // Going back to the virtual port also needs no pumping; the very next value arrives there.
    node.setProperty (IDs::MidiOutputPort, "Korvel", nullptr);
    device->sendValueToOutput (91.0f);
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x91, 61, 91 } }));
}

TEST_F (MidiOutputDeviceTest, FreshNodeIsConformedAndSendsOnTheVirtualPort)
{
    // Has no parent and no properties, so everything checked below comes from the constructor,
    // which writes its defaults into the node itself.
    juce::ValueTree node (IDs::MIDIOUTPUT);
    auto device = std::make_shared<MidiOutputDevice> (node, midi(), engine->getFlags());

    EXPECT_EQ (node[IDs::MidiOutputPort].toString(), "Korvel");
    EXPECT_EQ ((int) node[IDs::MessageType], MidiOutputDevice::controlChange);
    EXPECT_EQ ((int) node[IDs::NoteLength], 1000);
    EXPECT_FALSE ((bool) node[IDs::Mute]);
    EXPECT_FALSE ((bool) node[IDs::Solo]);

    device->sendValueToOutput (10.0f);
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0xb0, 20, 10 } }));
}

TEST_F (MidiOutputDeviceTest, NewOutputsTakeTheNextFreeControllerOnTheLastChannel)
{
    ArrangementTree arrangement { midi() };
    const auto first = arrangement.addMidiOutput();
    EXPECT_EQ ((int) first->getTree()[IDs::Channel], 1);
    EXPECT_EQ ((int) first->getTree()[IDs::MIDINumber], 20);
    EXPECT_EQ ((int) arrangement.addMidiOutput (1)->getTree()[IDs::MIDINumber], 21); // other scenes count too

    // With 20 and 21 taken, ten more outputs use up the rest of the first run, 22 to 31.
    for (int n = 22; n <= 31; ++n)
        EXPECT_EQ ((int) arrangement.addMidiOutput()->getTree()[IDs::MIDINumber], n);

    // The search follows the preferred order rather than counting upwards, so 85 comes after 31,
    // not 32.
    EXPECT_EQ ((int) arrangement.addMidiOutput()->getTree()[IDs::MIDINumber], 85);

    // Outputs of other types, or on other channels, occupy nothing.
    first->getTree().setProperty (IDs::MessageType, MidiOutputDevice::noteOn, nullptr);
    arrangement.devices[1]->getTree().setProperty (IDs::Channel, 2, nullptr); // moves 21 away, sets the last channel
    auto onChannel2 = arrangement.addMidiOutput();
    EXPECT_EQ ((int) onChannel2->getTree()[IDs::Channel], 2);
    // Only the moved output's 21 is in use on channel 2, so 20 is free there, although channel 1
    // handed it out earlier. The next output skips both and gets 22.
    EXPECT_EQ ((int) onChannel2->getTree()[IDs::MIDINumber], 20);
    EXPECT_EQ ((int) arrangement.addMidiOutput()->getTree()[IDs::MIDINumber], 22);

    midi().setLastChannel (1);
    auto next = arrangement.addMidiOutput();
    EXPECT_EQ ((int) next->getTree()[IDs::Channel], 1);
    // 20 is free again on channel 1 because the first output became a Note On output. 21 is free
    // too, but 20 comes earlier in the preferred order.
    EXPECT_EQ ((int) next->getTree()[IDs::MIDINumber], 20);
}

TEST_F (MidiOutputDeviceTest, EveryNumberTakenFallsBackToTheFirstAndPastedNodesKeepTheirNumbers)
{
    ArrangementTree arrangement { midi() };
    auto mappingOutput = arrangement.mappingOutput();

    // Fills every controller number on channel 1. All 128 nodes share one mapping output, and each
    // still counts as taken.
    for (int n = 0; n < 128; ++n)
        mappingOutput.appendChild (midiNode (MidiOutputDevice::controlChange, 1, n), nullptr);

    EXPECT_EQ ((int) arrangement.addMidiOutput()->getTree()[IDs::MIDINumber], 20);

    // A pasted node carries its numbers and keeps them, even where they collide.
    for (const auto& property : { IDs::Channel, IDs::MIDINumber })
    {
        juce::ValueTree pasted (IDs::MIDIOUTPUT);
        pasted.setProperty (property, 7, nullptr);
        mappingOutput.appendChild (pasted, nullptr);
        MidiOutputDevice device (pasted, midi(), flags());
        EXPECT_EQ ((int) pasted[property], 7);
        EXPECT_EQ ((int) pasted[property == IDs::Channel ? IDs::MIDINumber : IDs::Channel],
                   property == IDs::Channel ? 60 : 1); // the other takes its default
    }
}

TEST (MidiOutputDeviceTexts, TypeNamesAndSummaries)
{
    // The position in this list is the message type's stored value, so reordering the types would
    // change the meaning of saved nodes.
    const char* const names[] = { "Note On",        "Note Off",   "Note with Length",
                                  "Control Change", "Pitch Bend", "Program Change" };

    for (int type = 0; type < 6; ++type)
        EXPECT_EQ (MidiOutputDevice::getMessageTypeName (type), names[type]);

    EXPECT_EQ (MidiOutputDevice::getMessageTypeName (6), "Midi Type Name Error");
    EXPECT_EQ (MidiOutputDevice::getMessageTypeName (-1), "Midi Type Name Error");

    // Arguments are type, channel and number. Pitch bend and program change show the channel
    // alone, so the 99 in the pitch bend node does not appear. A type outside 0 to 5 gives FIX.
    const std::pair<juce::ValueTree, const char*> summaries[] = {
        { midiNode (0, 2, 60), "ON 2/60" }, { midiNode (1, 1, 61), "OFF 1/61" }, { midiNode (2, 4, 64), "NL 4/64" },
        { midiNode (3, 1, 20), "CC 1/20" }, { midiNode (4, 3, 99), "PB 3" },     { midiNode (5, 1, 0), "PC 1" },
        { midiNode (9, 1, 20), "FIX" },     { midiNode (-1, 1, 20), "FIX" },
    };

    for (const auto& [node, text] : summaries)
        EXPECT_EQ (MidiOutputDevice::getSummaryText (node), text);
}

TEST (MidiOutputDeviceTexts, PreferredControllerNumbersOfferEachOf2To127Once)
{
    const auto& numbers = MidiOutputDevice::getPreferredControllerNumbers();
    const std::vector<int> listed { 20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  85,
                                    86,  87,  89,  90,  102, 103, 104, 105, 106, 107, 108, 109, 110,
                                    111, 112, 113, 114, 115, 116, 117, 118, 119, 3,   9,   14,  15 };

    EXPECT_EQ (std::vector<int> (numbers.begin(), numbers.begin() + 39), listed);
    // The 39 listed numbers fill positions 0 to 38. After them comes the lowest one not yet
    // listed, which is 2 because 0 and 1 are not offered.
    EXPECT_EQ (numbers[39], 2);
    EXPECT_EQ (numbers.back(), 127);
    // From 2 to 127 there are 127 - 2 + 1 = 126 different numbers.
    EXPECT_EQ (std::set<int> (numbers.begin(), numbers.end()).size(), 126u);
    EXPECT_EQ (*std::min_element (numbers.begin(), numbers.end()), 2);
}
