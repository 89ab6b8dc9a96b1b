/*
 * Checks how a MidiInterface device finds its port by name and turns MIDI messages into input
 * events. Most tests put a fake set of ports into the platform seams before the engine starts,
 * plug and unplug ports by name, move the test clock to make the device look again, and play
 * messages whose events are then popped from the device's queue. Small wrappers around the fake
 * change the port list or capture the callback given to a port. The last test uses the system's
 * MIDI instead, through a virtual port it makes itself, and is skipped where none is available.
 */
#include "devices/DeviceIDs.h"
#include "devices/other/MidiInterface.h"
#include "platform/MidiSequencer.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"
#include "support/FakeMidiInputPorts.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace
{
// Shared by both fixtures: the type picks the class in the factory and the port name is what the
// device searches the port list for.
juce::ValueTree makeMidiInterfaceNode (const juce::String& portName)
{
    juce::ValueTree node (IDs::DEVICE);
    node.setProperty (IDs::DeviceType, IDs::MidiInterfaceDevice.toString(), nullptr);
    node.setProperty (IDs::MidiDeviceName, portName, nullptr);
    return node;
}

// Builds a message from its wire bytes, so that forms such as a note on with velocity 0 reach the
// device exactly as written. The message keeps its own copy of the data, so the block may go when
// the function returns.
juce::MidiMessage rawMessage (std::initializer_list<int> bytes)
{
    juce::MemoryBlock block;

    for (auto b : bytes)
        block.append (&b, 1); // little-endian: the low byte

    return juce::MidiMessage (block.getData(), (int) block.getSize());
}

/**
    Lists the test's ports with a port of the same name but another
    identifier before them; in the seams while it lives.
*/
class SameNameInFrontPorts final : public MidiInputPorts
{
public:
    SameNameInFrontPorts (FakeMidiInputPorts& p, PlatformSeams& s) : ports (p), seams (s)
    {
        // The seams hold a plain pointer, so the destructor has to put the wrapped ports back
        // before this object goes. Both references must outlive it.
        seams.set<MidiInputPorts> (this);
    }
    ~SameNameInFrontPorts() override { seams.set<MidiInputPorts> (&ports); }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        juce::Array<juce::MidiDeviceInfo> devices;

        // Each port gets a twin with the same name whose identifier the wrapped ports don't know,
        // so opening it fails. The twins come first, and a device that took the first match would
        // never get a port.
        for (auto& info : ports.getAvailableDevices())
            devices.add ({ info.name, "unopenable:" + info.name });

        devices.addArray (ports.getAvailableDevices());
        return devices;
    }

    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                               MidiInputPort::Callback& callback) override
    {
        return ports.openDevice (identifier, callback);
    }

    FakeMidiInputPorts& ports;
    PlatformSeams& seams;
};

/** Hands opening on to the test's ports and keeps the callback of the last port opened, in the seams while it lives. */
class RecordingPorts final : public MidiInputPorts
{
public:
    RecordingPorts (FakeMidiInputPorts& p, PlatformSeams& s) : ports (p), seams (s)
    {
        seams.set<MidiInputPorts> (this);
    }
    ~RecordingPorts() override { seams.set<MidiInputPorts> (&ports); }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return ports.getAvailableDevices(); }

    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                               MidiInputPort::Callback& callback) override
    {
        // Stored before the port is opened, and replaced at each further opening. The pointer
        // belongs to whoever opened the port and is valid only as long as that object lives.
        lastCallback = &callback;
        return ports.openDevice (identifier, callback);
    }

    FakeMidiInputPorts& ports;
    PlatformSeams& seams;
    // Stays null until a port has been opened through this object, which the test checks before
    // using it.
    MidiInputPort::Callback* lastCallback = nullptr;
};

/** Counts the messages that reach it. */
struct CountingCallback final : MidiInputPort::Callback
{
    void handleIncomingMidiMessage (const juce::String&, const juce::MidiMessage&) override { ++count; }
    // Atomic because a port may call back from a driver thread while the test thread reads.
    std::atomic<int> count { 0 };
};
} // namespace

/** The MIDI interface made by the factory, fed by the port double from a driver thread of its own. */
class MidiInterfaceTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The fake has to be in the seams before the base makes the engine, so that no real port
        // is ever looked up.
        platformSeams.set<MidiInputPorts> (&inputs);
        EngineTest::SetUp();
        MidiInterface::registerKind (engine->devices());
    }

    void TearDown() override
    {
        // The device goes first, closing its port while the engine and the fake still exist.
        device.reset();
        settle();
        EngineTest::TearDown();
    }

    // Creation already looks for the port, so one that is plugged beforehand is open when this
    // returns; one plugged later waits for a tick.
    void createDevice (const juce::String& portName = "Keys")
    {
        node = makeMidiInterfaceNode (portName);
        device = std::dynamic_pointer_cast<MidiInterface> (manager().createDevice (node));
        ASSERT_NE (device, nullptr);
        settle();
        discardEvents();
    }

    void discardEvents()
    {
        DeviceInputEvent event;

        while (device->popEvent (event)) {}
    }

    /** Plays the message into the port and gives the one event it queued, if any. */
    std::optional<DeviceInputEvent> play (const juce::MidiMessage& message, const juce::String& port = "Keys")
    {
        // The event is popped right after this call, so the fake must have delivered the message
        // by the time play() returns. Without an event the result is empty, which the tests use
        // for messages that should be ignored.
        inputs.play (port, message);
        DeviceInputEvent event;

        if (! device->popEvent (event))
            return std::nullopt;

        EXPECT_FALSE (device->popEvent (event)) << "one message queues one event";
        return event;
    }

    // Moves the clock by exactly one resolve interval, so the device looks through the port list
    // once more.
    void tick() { advance (MidiInterface::resolveIntervalMs); }

    int indexOf (const juce::Identifier& input) const { return device->getIndexOfInput (input); }

    FakeMidiInputPorts inputs;
    juce::ValueTree node;
    std::shared_ptr<MidiInterface> device;
};

TEST_F (MidiInterfaceTest, BuildsEveryNoteControllerProgramAndPitchBendInputInItsGroups)
{
    createDevice();
    // Notes, controllers and programs take 16 channels * 128 numbers each, 3 * 2048 = 6144, and
    // the 16 pitch bends make 6160. The groups are 3 * 16 channel groups plus one that all pitch
    // bends share, 49.
    ASSERT_EQ (device->getNumInputs(), 6160);
    ASSERT_EQ (device->getNumInputGroups(), 49);
    EXPECT_EQ (device->getIconName(), "midi");
    EXPECT_EQ (node[IDs::UserDeviceName].toString(), "MIDI Device");

    struct Case
    {
        int index;
        const char* identifier;
        const char* name;
        int group;
        const char* groupName;
        DeviceInputType kind;
    };

    // The index is the start of the kind's block, plus 128 for each channel before, plus the
    // number. Program 5 on channel 10 is 4096 + 9 * 128 + 5 = 5253. Identifiers count channels
    // from 1 but notes, controllers and programs from 0.
    const Case cases[] = {
        { 0, "CHANNEL_1_NOTE_0", "Ch 1 Note 0", 0, "Notes Ch 1", DeviceInputType::Qualifier },
        { 60, "CHANNEL_1_NOTE_60", "Ch 1 Note 60", 0, "Notes Ch 1", DeviceInputType::Qualifier },
        { 15 * 128 + 127, "CHANNEL_16_NOTE_127", "Ch 16 Note 127", 15, "Notes Ch 16", DeviceInputType::Qualifier },
        { 2048, "CHANNEL_1_CC_0", "Ch 1 CC 0", 16, "Controller Ch 1", DeviceInputType::Movement },
        { 2048 + 128 + 7, "CHANNEL_2_CC_7", "Ch 2 CC 7", 17, "Controller Ch 2", DeviceInputType::Movement },
        { 4096 + 9 * 128 + 5, "CHANNEL_10_PC_5", "Ch 10 Program 5", 41, "Program Ch 10", DeviceInputType::Event },
        { 6144, "MIDI_PITCH_BEND_1", "Pitch Bend Ch 1", 48, "Pitch Bend", DeviceInputType::Movement },
        { 6159, "MIDI_PITCH_BEND_16", "Pitch Bend Ch 16", 48, "Pitch Bend", DeviceInputType::Movement },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.identifier);
        const auto input = device->getInput (c.index);
        ASSERT_NE (input, nullptr);
        EXPECT_EQ (input->getIdentifier().toString(), c.identifier);
        EXPECT_EQ (input->getName(), c.name);
        EXPECT_EQ (input->getKind(), (int) c.kind);
        EXPECT_EQ (input->getGroup(), c.group);
        EXPECT_EQ (device->getInputGroupName (c.group), c.groupName);
    }

    for (int group = 0; group < 48; ++group)
        EXPECT_EQ (device->getInputsInGroup (group).size(), 128) << group;

    EXPECT_EQ (device->getInputsInGroup (48).size(), 16);
}

TEST_F (MidiInterfaceTest, MessagesSetTheirInputsWithTheirValues)
{
    inputs.plug ("Keys");
    createDevice();
    ASSERT_TRUE (device->hasOpenInput());

    struct Case
    {
        const char* what;
        juce::MidiMessage message;
        juce::Identifier input;
        float value;
    };

    // The low four bits of the first byte are the channel less one, so 0x8f is a note off on
    // channel 16. It queues an event with no note on before it. Pitch bend sends its low seven
    // bits first: 0x00, 0x40 is 64 * 128 = 8192.
    const Case cases[] = {
        { "note on", rawMessage ({ 0x90, 60, 100 }), "CHANNEL_1_NOTE_60", 1.0f },
        { "note on with velocity 0", rawMessage ({ 0x90, 60, 0 }), "CHANNEL_1_NOTE_60", 0.0f },
        { "note off with velocity", rawMessage ({ 0x8f, 127, 64 }), "CHANNEL_16_NOTE_127", 0.0f },
        { "controller 127", rawMessage ({ 0xb1, 7, 127 }), "CHANNEL_2_CC_7", 1.0f },
        { "controller 0", rawMessage ({ 0xb1, 7, 0 }), "CHANNEL_2_CC_7", 0.0f },
        { "controller 64", rawMessage ({ 0xb0, 1, 64 }), "CHANNEL_1_CC_1", (float) (64 / 127.0) },
        { "program change", rawMessage ({ 0xc9, 5 }), "CHANNEL_10_PC_5", 1.0f },
        { "pitch bend lowest", rawMessage ({ 0xe0, 0x00, 0x00 }), "MIDI_PITCH_BEND_1", 0.0f },
        { "pitch bend highest", rawMessage ({ 0xe3, 0x7f, 0x7f }), "MIDI_PITCH_BEND_4", 1.0f },
        { "pitch bend centre", rawMessage ({ 0xef, 0x00, 0x40 }), "MIDI_PITCH_BEND_16", (float) (8192 / 16383.0) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto event = play (c.message);
        ASSERT_TRUE (event.has_value());
        EXPECT_EQ (event->inputIndex, indexOf (c.input));
        // Compared exactly, so the device has to divide in double precision and round to float
        // once, as the table does.
        EXPECT_EQ (event->value, c.value);
    }

    // The range has 16384 steps and no exact middle, so a centred wheel gives slightly more than
    // 0.5.
    EXPECT_NEAR (8192 / 16383.0, 0.50003, 0.00001);
}

TEST_F (MidiInterfaceTest, AftertouchAndSystemMessagesSetNoInputButCountAsActivity)
{
    inputs.plug ("Keys");
    createDevice();
    EXPECT_FALSE (device->isReceivingMidi()) << "no message yet";

    // Messages that are valid MIDI but have no matching input: they must queue nothing, yet mark
    // the device as active.
    const juce::MidiMessage noInput[] = {
        rawMessage ({ 0xa0, 60, 100 }), // polyphonic aftertouch
        rawMessage ({ 0xd0, 100 }),     // channel aftertouch
        juce::MidiMessage::midiClock(),
        juce::MidiMessage::createSysExMessage ("\x01\x02", 2),
    };

    for (const auto& message : noInput)
        EXPECT_FALSE (play (message).has_value()) << message.getDescription();

    EXPECT_TRUE (device->isReceivingMidi());
    // The limit is tested on both sides: at 999 ms since the last message the device still counts
    // as receiving, at 1000 ms it does not.
    advance (999);
    EXPECT_TRUE (device->isReceivingMidi());
    advance (1);
    EXPECT_FALSE (device->isReceivingMidi()) << "the last message is a second old";
}

TEST_F (MidiInterfaceTest, MessagesOfAnotherPortSetNothing)
{
    inputs.plug ("Keys");
    inputs.plug ("Pads");
    createDevice();

    // Another port's messages reaching the device's handler are not its own.
    CountingCallback other;
    // The callback is declared before the port, so it is destroyed after it and the port never
    // holds a dangling reference.
    auto foreign = inputs.openDevice ("fake-in:Pads", other);
    ASSERT_NE (foreign, nullptr);
    // Calls the handler directly with a port the device did not open. The device compares the
    // source with its own port and drops the message before it counts as activity.
    device->handleIncomingMidiMessage (foreign.get(), rawMessage ({ 0x90, 60, 100 }));
    EXPECT_EQ (device->getNumQueuedEvents(), 0);
    EXPECT_FALSE (device->isReceivingMidi());

    EXPECT_FALSE (play (rawMessage ({ 0x90, 60, 100 }), "Pads").has_value());
    EXPECT_TRUE (play (rawMessage ({ 0x90, 60, 100 }), "Keys").has_value());
}

TEST_F (MidiInterfaceTest, PortIsResolvedByNameEveryHalfSecond)
{
    createDevice ("Keys");
    EXPECT_FALSE (device->hasOpenInput()) << "no port of that name";

    inputs.plug ("Keys");
    // One millisecond short of the interval nothing may happen; the next one makes the search due
    // and opens the port.
    advance (MidiInterface::resolveIntervalMs - 1);
    EXPECT_FALSE (device->hasOpenInput());
    advance (1);
    ASSERT_TRUE (device->hasOpenInput());
    EXPECT_EQ (device->getOpenPortName(), "Keys");
    EXPECT_TRUE (play (rawMessage ({ 0x90, 1, 1 })).has_value());

    // Unplugged: closed at the next tick; plugged again: opened at the one after.
    inputs.unplug ("Keys");
    tick();
    EXPECT_FALSE (device->hasOpenInput());
    EXPECT_EQ (inputs.getNumOpenPorts(), 0);
    inputs.plug ("Keys");
    tick();
    EXPECT_TRUE (device->hasOpenInput());
    // Two openings, one for each time the port was plugged in. The count would grow with every
    // tick if the device reopened a port it already holds.
    EXPECT_EQ (inputs.getNumOpens ("Keys"), 2);

    // A port that stays open is not opened again.
    tick();
    tick();
    EXPECT_EQ (inputs.getNumOpens ("Keys"), 2);

    // An empty name closes the port.
    node.setProperty (IDs::MidiDeviceName, juce::String(), nullptr);
    tick();
    EXPECT_FALSE (device->hasOpenInput());
    EXPECT_EQ (inputs.getNumOpenPorts(), 0);
}

TEST_F (MidiInterfaceTest, NameMatchesExactlyAndTheLastOfSameNamedPortsIsUsed)
{
    // One name differs only in case and the other merely begins with the wanted name, so neither a
    // case-blind nor a prefix comparison would pass.
    inputs.plug ("keys");
    inputs.plug ("Keys 2");
    createDevice ("Keys");
    tick();
    EXPECT_FALSE (device->hasOpenInput()) << "names match case and all";

    inputs.plug ("Keys");
    // No tick runs between plugging the port and this swap, so when the device first sees the name
    // it already sees both entries. The engine is running, so its own seams are changed. The
    // object needs a name, as a temporary would put the fake back at once.
    const SameNameInFrontPorts withTwin (inputs, engine->changePlatformSeams());
    tick();
    ASSERT_TRUE (device->hasOpenInput()) << "the first-listed twin cannot open; the last one can";
    EXPECT_EQ (inputs.getNumOpens ("Keys"), 1);
}

TEST_F (MidiInterfaceTest, UnopenablePortIsTriedAgainAtEveryTick)
{
    inputs.plug ("Keys");
    // Set before the device is created, because creation already tries to open the port. A failed
    // opening must leave the device free to try again, which the ticks below check.
    inputs.makeUnopenable ("Keys");
    createDevice();
    EXPECT_FALSE (device->hasOpenInput());

    tick();
    EXPECT_FALSE (device->hasOpenInput());
    inputs.makeUnopenable ("Keys", false);
    tick();
    EXPECT_TRUE (device->hasOpenInput());
}

TEST_F (MidiInterfaceTest, ChoosingAnotherPortSwitchesAtOnce)
{
    inputs.plug ("Keys");
    inputs.plug ("Pads");
    createDevice();
    ASSERT_EQ (device->getOpenPortName(), "Keys");

    // The change of the property itself triggers the search, so no clock movement is needed. The
    // old port has to be closed too, or its messages would still arrive.
    node.setProperty (IDs::MidiDeviceName, "Pads", nullptr);
    EXPECT_EQ (device->getOpenPortName(), "Pads") << "no wait for a tick or a rebind";
    EXPECT_EQ (inputs.getNumOpenPorts(), 1) << "the old port is closed";
    EXPECT_FALSE (play (rawMessage ({ 0x90, 60, 100 }), "Keys").has_value());
    EXPECT_TRUE (play (rawMessage ({ 0x90, 60, 100 }), "Pads").has_value());
}

TEST_F (MidiInterfaceTest, RemovedDeviceClosesItsPort)
{
    inputs.plug ("Keys");
    createDevice();
    ASSERT_EQ (inputs.getNumOpenPorts(), 1);

    manager().removeDeviceWithUniqueId (device->getUniqueId());
    // As the test shares ownership, its pointer is released before the count of open ports is
    // checked.
    device.reset();
    settle();
    EXPECT_EQ (inputs.getNumOpenPorts(), 0);
}

TEST_F (MidiInterfaceTest, DriverThreadQueuesWithoutAllocating)
{
    inputs.plug ("Keys");
    // Put in place before the device is created, so the device's opening passes through it and
    // leaves its callback behind.
    const RecordingPorts recording (inputs, engine->changePlatformSeams());
    createDevice();
    ASSERT_NE (recording.lastCallback, nullptr);

    // The message and the port name are built before the thread starts, so their own allocations
    // are not counted.
    const auto message = rawMessage ({ 0xb0, 7, 100 });
    const juce::String portName ("Keys");
    // Starts at 1 so that the check for 0 fails if the thread never writes its result.
    std::size_t allocations = 1;
    int queued = 0;

    // The port's callback on a thread of its own, as the driver calls it.
    std::thread driver (
        [&]
        {
            // Made inside the thread, around the callback loop, so that starting the thread is not
            // part of the measurement.
            const testing_support::ScopedAllocationCounter counter;

            for (int i = 0; i < 100; ++i)
                recording.lastCallback->handleIncomingMidiMessage (portName, message);

            allocations = counter.getNumAllocations();
        });
    // After the join the thread's result can be read without a lock, and all 100 messages have
    // been handled. The queue has to hold them all, since nothing is popped in between.
    driver.join();

    queued = device->getNumQueuedEvents();
    EXPECT_EQ (queued, 100);
    EXPECT_EQ (allocations, 0u);
}

/** The device on the system's own MIDI inputs, fed by a port of the test's making. */
class MidiInterfaceOnSequencerTest : public EngineTest
{
};

TEST_F (MidiInterfaceOnSequencerTest, ReadsANoteFromARealPort)
{
    if (const auto status = engine->getPlatform<MidiSequencer>().getStatus();
        status.state != MidiSequencer::State::available)
        GTEST_SKIP() << "no real MIDI port to read from: " << MidiSequencer::describe (status);

    // A port of the test's own that other programs read from lists as an input.
    const juce::String portName ("Korvel MIDI interface test " + juce::String (juce::Random().nextInt (100000)));
    auto keys = juce::MidiOutput::createNewDevice (portName);
    ASSERT_NE (keys, nullptr);

    // This fixture adds no setup of its own, so the kind is registered here.
    MidiInterface::registerKind (engine->devices());
    auto device = std::dynamic_pointer_cast<MidiInterface> (manager().createDevice (makeMidiInterfaceNode (portName)));
    ASSERT_NE (device, nullptr);
    // The system lists a new port in its own time, so the loop runs until the device has opened
    // it. The test clock does not move by itself and is advanced at each check to make the next
    // search due.
    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&]
        {
            clock.advance (MidiInterface::resolveIntervalMs);
            return device->hasOpenInput();
        }));

    keys->sendMessageNow (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 90));
    // The system delivers the note on another thread, so the test waits for the queue to fill
    // before it pops.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return device->getNumQueuedEvents() > 0; }));

    DeviceInputEvent event;
    ASSERT_TRUE (device->popEvent (event));
    // Channel 3, note 64 has the index 2 * 128 + 64 = 320. The velocity of 90 is not passed on: a
    // sounding note gives 1.
    EXPECT_EQ (event.inputIndex, device->getIndexOfInput ("CHANNEL_3_NOTE_64"));
    EXPECT_EQ (event.value, 1.0f);

    // Released before the fixture's teardown, so the real port is closed while the engine still
    // exists.
    device.reset();
    settle();
}
