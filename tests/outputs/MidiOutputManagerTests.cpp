/*
 * Checks how the MIDI output manager queues, times, drops and routes messages, on a clock that the
 * tests move by hand. A send puts messages into a port's queue; deliverDue then does the sending
 * thread's work, taking out what is due and returning how many it took, dropped ones included.
 * What really went out is read from the recording virtual driver or the fake hardware ports. A
 * hardware port needs more steps: its index is handed out at once, the device thread adds the
 * entry when drained, and a refresh makes it follow plugging and unplugging.
 */
#include "platform/LiveTally.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"
#include "support/MidiOutputTest.h"

using Bytes = std::vector<juce::uint8>;
using ByteList = std::vector<Bytes>;

namespace
{
// JUCE's addEvent sorts by offset and puts an event behind those already at the same offset, so
// the order of the list matters only between equal offsets. In the tests below an offset of 10
// falls due 10 ms after the block is handed over.
juce::MidiBuffer blockOf (std::initializer_list<std::pair<Bytes, int>> events)
{
    juce::MidiBuffer block;

    for (auto& [bytes, offset] : events)
        block.addEvent (bytes.data(), (int) bytes.size(), offset);

    return block;
}

struct ChangeCounter final : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};
} // namespace

using MidiOutputManagerTest = MidiOutputTest;

// The program's own port name has a reserved negative index. Other names count up from 0, and a
// name asked for again gets its old index back.
TEST_F (MidiOutputManagerTest, PortIndicesAreHandedOutInOrderOfFirstRequest)
{
    EXPECT_EQ (midi().getPortIndex ("Korvel"), MidiOutputManager::virtualPortIndex);
    EXPECT_EQ (midi().getPortIndex ("Synth A"), 0);
    EXPECT_EQ (midi().getPortIndex ("Synth B"), 1); // asked before the device thread took the first
    EXPECT_EQ (midi().getPortIndex ("Synth A"), 0);
    EXPECT_EQ (midi().getPortIndex ("Korvel"), -100);

    // The indices are out while the table is still empty. The device thread fills it later in the
    // order of the requests, so a caller may hold an index that has no entry yet.
    EXPECT_EQ (midi().getNumReferences(), 0);
    drainDeviceThread();
    EXPECT_EQ (midi().getNumReferences(), 2);
    EXPECT_EQ (midi().getReference (0)->getName(), "Synth A");
    EXPECT_EQ (midi().getReference (1)->getName(), "Synth B");
}

// Channel 3 gives the status bytes 0x92 and 0x82, since channels count from 1 and the low nibble
// from 0. Note 188 keeps its low seven bits, 60, and velocity 300 becomes 127.
TEST_F (MidiOutputManagerTest, NoteWithLengthReachesTheVirtualPortAtItsTimes)
{
    openVirtualPort();
    const auto start = clock.getMillisecondCounter();

    midi().sendNoteWithLength (MidiOutputManager::virtualPortIndex, 3, 60 + 128, 300, 500);
    EXPECT_EQ (deliverDue(), 1);
    clock.advance (499);
    EXPECT_EQ (deliverDue(), 0);
    clock.advance (1);
    EXPECT_EQ (deliverDue(), 1);

    const auto sent = virtualDriver.getSent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].bytes, Bytes ({ 0x92, 60, 127 })); // note masked to 7 bits, velocity limited
    EXPECT_EQ (sent[0].time, start);
    EXPECT_EQ (sent[1].bytes, Bytes ({ 0x82, 60, 0 }));
    EXPECT_EQ (sent[1].time, start + 500);
}

// Both messages are due at the same moment, so only the order of handing over keeps the note-on
// ahead of its note-off. Channel 0 is sent as the first channel and velocity -4 becomes 0.
TEST_F (MidiOutputManagerTest, NoteOfLengthZeroSendsOnAndOffBackToBack)
{
    openVirtualPort();
    midi().sendNoteWithLength (MidiOutputManager::virtualPortIndex, 0, 64, -4, 0);
    EXPECT_EQ (deliverDue(), 2);
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x90, 64, 0 }, { 0x80, 64, 0 } }));
}

TEST_F (MidiOutputManagerTest, QueueKeepsTimeOrderAndHandOverOrderForEqualTimes)
{
    openVirtualPort();
    const auto vp = MidiOutputManager::virtualPortIndex;

    // Messages 1 and 3 share offset 10 and leave in the order they were handed over. Message 5
    // comes last in the calls but is due at once, so the whole order is 5, 1, 3, 4, 2.
    midi().sendBlock (vp, blockOf ({ { { 0xb0, 1, 1 }, 10 }, { { 0xb0, 1, 2 }, 30 } }));
    midi().sendBlock (vp, blockOf ({ { { 0xb0, 1, 3 }, 10 }, { { 0xb0, 1, 4 }, 20 }, { { 0xb0, 1, 5 }, 0 } }));
    clock.advance (30);
    deliverDue();

    EXPECT_EQ (virtualDriver.getSentBytes(),
               ByteList ({ { 0xb0, 1, 5 }, { 0xb0, 1, 1 }, { 0xb0, 1, 3 }, { 0xb0, 1, 4 }, { 0xb0, 1, 2 } }));
}

// The limit is 200 ms: at 199 a controller still goes out, at 200 it is dropped. The rows share
// one port and build on each other, so their order matters: the dropped note-on of 60 is what
// makes the next row's note-off go too. The note-off for 60 on channel 16 belongs to another note
// and is sent.
TEST_F (MidiOutputManagerTest, LateMessagesAreDroppedExceptNoteOffs)
{
    struct Case
    {
        Bytes bytes;
        int lateMs;
        bool sent;
    };

    const Case cases[] = {
        { { 0xb0, 7, 100 }, 150, true },
        { { 0xb0, 7, 100 }, 199, true },
        { { 0xb0, 7, 100 }, 200, false },
        { { 0xb0, 7, 100 }, 250, false },
        { { 0x90, 60, 100 }, 250, false },
        { { 0x80, 60, 0 }, 250, false }, // its note-on was dropped: it would end another note of 60
        { { 0x80, 62, 0 }, 250, true },  // a dropped note-off would leave the note sounding
        { { 0x90, 62, 0 }, 5000, true }, // as would a note-on of velocity 0
        { { 0x8f, 60, 64 }, 250, true },
    };

    openVirtualPort();

    for (const auto& c : cases)
    {
        const auto before = virtualDriver.getSent().size();
        midi().sendBlock (MidiOutputManager::virtualPortIndex, blockOf ({ { c.bytes, 0 } }));
        clock.advance (c.lateMs); // the sending thread was held up this long
        // A dropped message is taken from the queue just the same and counts as 1 here, so what
        // the driver received decides the case.
        EXPECT_EQ (deliverDue(), 1);
        EXPECT_EQ (virtualDriver.getSent().size() - before, c.sent ? 1u : 0u)
            << "status " << (int) c.bytes[0] << " late " << c.lateMs;
    }
}

TEST_F (MidiOutputManagerTest, QueueWorksAcrossTheWrapOfTheMillisecondCounter)
{
    openVirtualPort();
    // The counter starts at 0xfffffffa, so offset 2 is due at 0xfffffffc and offset 10 at 4, past
    // the wrap. Comparing the plain numbers would put 4 first; the queue has to go by the distance
    // between the times.
    clock.setMillisecondCounter (0xffffffffu - 5);

    midi().sendBlock (MidiOutputManager::virtualPortIndex, blockOf ({ { { 0xb0, 1, 2 }, 10 }, { { 0xb0, 1, 1 }, 2 } }));
    clock.advance (2);
    EXPECT_EQ (deliverDue(), 1);
    clock.advance (8); // the counter has wrapped to 4
    EXPECT_EQ (deliverDue(), 1);
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0xb0, 1, 1 }, { 0xb0, 1, 2 } }));
}

TEST_F (MidiOutputManagerTest, SendingLoopWaitsAsLongAsItMay)
{
    // Driving a sender directly: the loop's turns report the waits of the real thread.
    WindowsMidiPort port (engine->getClock(), virtualDriver);
    // runOnce makes one turn of the loop and returns the wait instead of sleeping. With an empty
    // queue the wait for a wake-up is limited to 500 ms.
    EXPECT_EQ (port.runOnce().kind, ScheduledMidiSender::Turn::waitForWakeUp);
    EXPECT_EQ (port.runOnce().waitMs, 500);

    port.sendBlockOfMessages (blockOf ({ { { 0xb0, 1, 1 }, 100 } }), clock.getMillisecondCounter(), 1000.0);
    auto turn = port.runOnce();
    EXPECT_EQ (turn.kind, ScheduledMidiSender::Turn::waitForWakeUp);
    EXPECT_EQ (turn.waitMs, 80); // wakes 20 ms early

    // After 85 ms the message is 15 ms away, inside the 20 ms margin, so the loop now waits for
    // the exact due time rather than for a wake-up.
    clock.advance (85);
    turn = port.runOnce();
    EXPECT_EQ (turn.kind, ScheduledMidiSender::Turn::waitUntilDue);
    EXPECT_EQ (turn.waitMs, 15);
    EXPECT_EQ (turn.dueTime, clock.getMillisecondCounter() + 15);

    clock.advance (15);
    EXPECT_EQ (port.runOnce().kind, ScheduledMidiSender::Turn::tookMessage);
    EXPECT_EQ (port.getNumQueuedMessages(), 0);
}

TEST_F (MidiOutputManagerTest, SendsGoNowhereWithoutAPortAndRaiseNoError)
{
    // No virtual port opened yet, an index never handed out, one not yet in the table.
    midi().sendNoteWithLength (MidiOutputManager::virtualPortIndex, 1, 60, 100, 10);
    midi().sendMessage (7, juce::MidiMessage::controllerEvent (1, 20, 5));
    // The index is handed out here, but the device thread has not run yet, so the table has no
    // entry for it when the message below is sent.
    hardware.plug ("Synth");
    const auto index = midi().getPortIndex ("Synth");
    testing_support::pumpMessages();
    midi().sendMessage (index, juce::MidiMessage::controllerEvent (1, 20, 5));
    midi().sendMessage (-1, juce::MidiMessage::controllerEvent (1, 20, 5));

    // Draining adds the entry at last, and 20 ms cover the note's length of 10. Still nothing is
    // due: messages sent before their port exists are lost, not kept for it.
    drainDeviceThread();
    clock.advance (20);
    EXPECT_EQ (deliverDue(), 0);
    EXPECT_TRUE (hardware.getSent().empty());
    EXPECT_TRUE (virtualDriver.getSent().empty());
}

TEST_F (MidiOutputManagerTest, VirtualPortCreationFailureIsReportedAndSendsAreDiscarded)
{
    // Has to be set before the port is opened, since creation is where the driver fails. ENOENT is
    // 2, the number in the expected text.
    virtualDriver.failCreationWithError = ENOENT;
    EXPECT_FALSE (midi().isVirtualPortUnavailable()); // not asked for yet

    testing::internal::CaptureStdout();
    midi().openVirtualPort();
    const auto output = testing::internal::GetCapturedStdout();

    // The diagnostics name what really makes the port, and the error in words.
    EXPECT_EQ (output, "virtual MIDI port through the recording driver\n"
                       "using library-version: recording 1.0\n"
                       "using driver-version:  recording driver 1.0\n"
                       "could not create port: 2 (No such file or directory)\n");
    EXPECT_TRUE (midi().isVirtualPortUnavailable());
    EXPECT_EQ (midi().getVirtualPortError(), ENOENT);

    // The port still has its queue after the failure: note-on and note-off are taken from it, and
    // neither reaches the driver.
    midi().sendNoteWithLength (MidiOutputManager::virtualPortIndex, 1, 60, 100, 0);
    EXPECT_EQ (deliverDue(), 2); // taken from the queue and discarded
    EXPECT_TRUE (virtualDriver.getSent().empty());
}

// What the driver receives goes back out through the same port and is written as a line of hex
// bytes. An empty receive is not echoed, and a failed send writes its error with no command line
// before it.
TEST_F (MidiOutputManagerTest, VirtualPortIsCreatedAsKorvelAndEchoesWhatItReceives)
{
    testing::internal::CaptureStdout();
    midi().openVirtualPort();
    virtualDriver.receive ({ 0x90, 0x3c, 0x7f });
    virtualDriver.receive ({});
    virtualDriver.failSendsWithError = 5;
    virtualDriver.receive ({ 0xf8 });
    testing_support::pumpMessages(); // the driver's thread leaves the lines to the message thread
    const auto output = testing::internal::GetCapturedStdout();

    EXPECT_EQ (virtualDriver.getPortName(), "Korvel");
    EXPECT_EQ (virtualDriver.maxSysexLengthAsked, 0xffff);
    EXPECT_TRUE (virtualDriver.parseAsked);
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x90, 0x3c, 0x7f } }));
    EXPECT_NE (output.find ("command: 90:3c:7f\n"
                            "empty command - driver was probably shut down!\n"
                            "error sending data: 5\n"),
               std::string::npos)
        << output;

    // A long system-exclusive message is echoed whole; its line shows the first 256 bytes and says it goes on.
    std::vector<juce::uint8> sysex (300, 0x01);
    sysex.front() = 0xf0;
    sysex.back() = 0xf7;
    virtualDriver.failSendsWithError = 0;
    testing::internal::CaptureStdout();
    virtualDriver.receive (sysex);
    testing_support::pumpMessages();
    const auto longLine = testing::internal::GetCapturedStdout();
    // The line holds f0 and 255 times 01, which makes 256 bytes, so the closing f7 is not in it.
    juce::String expected ("command: f0");

    for (int i = 1; i < 256; ++i)
        expected << ":01";

    EXPECT_EQ (juce::String (longLine), expected + "...\n");
    EXPECT_EQ (virtualDriver.getSentBytes().back().size(), 300u);
}

TEST_F (MidiOutputManagerTest, EchoLinesThatFindNoRoomAreCountedAndReportedAsTheOtherTallies)
{
    testing::internal::CaptureStdout();
    midi().openVirtualPort();
    LiveTally::takeReport(); // what earlier tests counted is not this test's

    // Far more echoes than lines can wait for the message thread, which does not run meanwhile.
    constexpr int received = 200;

    for (int i = 0; i < received; ++i)
        virtualDriver.receive ({ 0x90, 0x3c, 0x7f });

    testing_support::pumpMessages();
    const auto output = testing::internal::GetCapturedStdout();
    int written = 0;

    for (const auto& line : juce::StringArray::fromLines (output))
        written += line == "command: 90:3c:7f" ? 1 : 0;

    EXPECT_EQ ((int) virtualDriver.getSentBytes().size(), received) << "every message is echoed";
    // Some lines must get through and some must be missing, or the number in the report would
    // prove little. With 50 written, for example, the report has to say 150.
    ASSERT_GT (written, 0);
    ASSERT_LT (written, received);

    std::vector<std::string> lines;

    for (const auto& line : LiveTally::takeReport())
        if (line.find ("echoed") != std::string::npos)
            lines.push_back (line);

    ASSERT_EQ (lines.size(), 1u);
    EXPECT_NE (lines[0].find ("Korvel: " + std::to_string (received - written) +
                              " lines of what the program's MIDI port "
                              "echoed were not written"),
               std::string::npos)
        << lines[0];
}

TEST_F (MidiOutputManagerTest, OpeningTheVirtualPortAgainReplacesAndClosesTheFirst)
{
    virtualDriver.failCreationWithError = ENOENT;
    openVirtualPort();
    EXPECT_TRUE (midi().isVirtualPortUnavailable());
    // A later success has to clear both the unavailable flag and the error number of the failed
    // attempt.
    virtualDriver.failCreationWithError = 0;
    openVirtualPort();
    EXPECT_FALSE (midi().isVirtualPortUnavailable());
    EXPECT_EQ (midi().getVirtualPortError(), 0);

    openVirtualPort();
    // This controller is still queued when the port is replaced, so it is lost with the old port.
    // Only the one sent after the last opening arrives.
    midi().sendMessage (MidiOutputManager::virtualPortIndex, juce::MidiMessage::controllerEvent (1, 1, 1));
    openVirtualPort();
    EXPECT_TRUE (virtualDriver.hasOpenPort());

    midi().sendMessage (MidiOutputManager::virtualPortIndex, juce::MidiMessage::controllerEvent (1, 1, 2));
    deliverDue();
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0xb0, 1, 2 } }));
}

// When the port closes, the note-off of 60 goes out ahead of its time, because its note-on has
// left and the note would sound on. The note-off of 62 is dropped with its note-on, which never
// went out, and so is the controller.
TEST_F (MidiOutputManagerTest, APortThatClosesSendsTheQueuedNoteOffsOfTheNotesItStartedAndNothingElse)
{
    openVirtualPort();

    // Note 60 sounds; note 62 and a controller are still to come, and so are both note-offs.
    midi().sendBlock (MidiOutputManager::virtualPortIndex, blockOf ({ { { 0x91, 60, 100 }, 0 },
                                                                      { { 0x81, 60, 0 }, 500 },
                                                                      { { 0x91, 62, 100 }, 100 },
                                                                      { { 0x91, 62, 0 }, 600 },
                                                                      { { 0xb1, 7, 90 }, 300 } }));
    deliverDue();
    ASSERT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x91, 60, 100 } }));

    openVirtualPort(); // the first port closes, as it does when the program quits
    EXPECT_EQ (virtualDriver.getSentBytes(), ByteList ({ { 0x91, 60, 100 }, { 0x81, 60, 0 } }));

    clock.advance (1000);
    EXPECT_EQ (deliverDue(), 0) << "nothing of the closed port's queue is left for the new one";

    // A hardware port reopened after it was unplugged and plugged in again closes its old port the same way.
    hardware.plug ("Synth");
    const auto index = openHardwarePort ("Synth");
    ASSERT_TRUE (midi().isPortActive (index));
    midi().sendNoteWithLength (index, 3, 64, 90, 2000);
    deliverDue();
    hardware.unplug ("Synth");
    refreshHardwarePorts();
    hardware.plug ("Synth");
    refreshHardwarePorts();

    // The test neither advances the clock by the note's 2000 ms nor calls deliverDue again, so the
    // note-off comes from the closing of the old port.
    EXPECT_EQ (hardware.getSentBytes ("Synth"), ByteList ({ { 0x92, 64, 90 }, { 0x82, 64, 0 } }));
}

TEST_F (MidiOutputManagerTest, HardwarePortSendsAtOffsetsAndFollowsUnplugAndReplug)
{
    ChangeCounter choosers;
    midi().addChangeListener (&choosers);
    hardware.plug ("Synth");

    const auto index = openHardwarePort ("Synth");
    EXPECT_TRUE (midi().isPortActive (index));
    EXPECT_GT (choosers.count, 0);
    const auto start = clock.getMillisecondCounter();

    midi().sendNoteWithLength (index, 2, 60, 90, 100);
    deliverDue();
    clock.advance (100);
    deliverDue();
    auto sent = hardware.getSent();
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0].bytes, Bytes ({ 0x91, 60, 90 }));
    EXPECT_EQ (sent[1].bytes, Bytes ({ 0x81, 60, 0 }));
    EXPECT_EQ (sent[1].time, start + 100);

    // Unplugged: inactive at the next refresh, sends dropped, choosers told.
    hardware.unplug ("Synth");
    choosers.count = 0;
    refreshHardwarePorts();
    EXPECT_FALSE (midi().isPortActive (index));
    EXPECT_GT (choosers.count, 0);

    // The index stays usable while the device is gone; a send to it is simply lost, so the count
    // stays at 2.
    midi().sendMessage (index, juce::MidiMessage::controllerEvent (1, 20, 1));
    deliverDue();
    EXPECT_EQ (hardware.getSent().size(), 2u);

    // Plugged back: reopened and active again, choosers told again.
    hardware.plug ("Synth");
    choosers.count = 0;
    refreshHardwarePorts();
    EXPECT_TRUE (midi().isPortActive (index));
    EXPECT_GT (choosers.count, 0);
    EXPECT_EQ (hardware.getNumOpens ("Synth"), 2);
    EXPECT_EQ (hardware.getNumLivePorts(), 1); // the first port object was closed

    midi().sendMessage (index, juce::MidiMessage::controllerEvent (1, 20, 2));
    deliverDue();
    EXPECT_EQ (hardware.getSentBytes ("Synth").back(), Bytes ({ 0xb0, 20, 2 }));

    // The counter is a local object and the manager outlives this test's body, so it has to leave
    // the listener list here.
    midi().removeChangeListener (&choosers);
}

// A device that is not there gets an index too, and that index still serves once the device
// appears. Refreshing without the device changes nothing.
TEST_F (MidiOutputManagerTest, PortMissingAtFirstOpensWhenItAppears)
{
    const auto later = openHardwarePort ("Later");
    EXPECT_FALSE (midi().isPortActive (later));

    refreshHardwarePorts();
    EXPECT_FALSE (midi().isPortActive (later));

    hardware.plug ("Later");
    refreshHardwarePorts();
    EXPECT_TRUE (midi().isPortActive (later));
    EXPECT_EQ (hardware.getNumOpens ("Later"), 1);

    midi().sendMessage (later, juce::MidiMessage::controllerEvent (1, 20, 3));
    deliverDue();
    EXPECT_EQ (hardware.getSentBytes ("Later").back(), Bytes ({ 0xb0, 20, 3 }));
}

TEST_F (MidiOutputManagerTest, PortThatRefusesToOpenIsReportedOnceAndTriedAgain)
{
    hardware.plug ("Broken");
    hardware.makeUnopenable ("Broken");
    testing::internal::CaptureStderr();
    const auto broken = openHardwarePort ("Broken");
    refreshHardwarePorts();
    refreshHardwarePorts();
    const auto said = testing::internal::GetCapturedStderr();
    // The name has to occur at all, or the next comparison would pass with npos on both sides.
    // Equal first and last positions then mean one report over the opening and two refreshes.
    EXPECT_NE (said.find ("\"Broken\""), std::string::npos);
    EXPECT_EQ (said.find ("\"Broken\""), said.rfind ("\"Broken\"")) << said;
    EXPECT_FALSE (midi().isPortActive (broken));
}

TEST_F (MidiOutputManagerTest, LivePathDoesNotAllocateOnceWarm)
{
    openVirtualPort();
    hardware.plug ("Synth");
    const auto synth = openHardwarePort ("Synth");
    const auto message = juce::MidiMessage::controllerEvent (1, 20, 5);

    for (auto port : { MidiOutputManager::virtualPortIndex, synth })
    {
        midi().sendNoteWithLength (port, 1, 60, 100, 0);
        midi().sendMessage (port, message);
        deliverDue(); // the sent messages are kept for reuse

        const testing_support::ScopedAllocationCounter allocations;
        midi().sendNoteWithLength (port, 1, 60, 100, 0);
        midi().sendMessage (port, message);
        // Checked before the delivery, because the recording ports store what they get and may
        // allocate for it.
        EXPECT_EQ (allocations.getNumAllocations(), 0u) << port;
        deliverDue();
    }
}

// A sending thread held up by a busy system: the messages that pile up meanwhile
// take the places made up front, even on a port that has sent nothing yet.
TEST_F (MidiOutputManagerTest, MessagesPilingUpBeforeTheSendingThreadRunsAllocateNothing)
{
    openVirtualPort();
    const auto message = juce::MidiMessage::controllerEvent (1, 20, 5);
    midi().sendMessage (MidiOutputManager::virtualPortIndex, message); // the sending block, kept per thread
    deliverDue();

    // Counting starts with the queue empty again, so all the prepared places are free and the loop
    // uses exactly that many.
    const testing_support::ScopedAllocationCounter allocations;

    for (int i = 0; i < ScheduledMidiSender::numPreparedMessages; ++i)
        midi().sendMessage (MidiOutputManager::virtualPortIndex, message);

    EXPECT_EQ (allocations.getNumAllocations(), 0u);
    EXPECT_EQ (deliverDue(), ScheduledMidiSender::numPreparedMessages);
}

TEST_F (MidiOutputManagerTest, TheSystemsPortsAreWatchedOnlyOnceAHardwarePortIsInUse)
{
    // A new project with only the program's own port: nothing to compare with the system's list.
    openVirtualPort();
    hardware.plug ("Synth");
    // Being plugged in is not enough: the watch starts when a hardware port is asked for by name.
    EXPECT_FALSE (midi().isWatchingPorts());

    const auto index = openHardwarePort ("Synth");
    ASSERT_TRUE (midi().isPortActive (index));
    EXPECT_TRUE (midi().isWatchingPorts());

    // Watched, its unplugging is noticed.
    hardware.unplug ("Synth");
    refreshHardwarePorts();
    EXPECT_FALSE (midi().isPortActive (index));
}
