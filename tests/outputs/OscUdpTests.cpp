/*
 * Exercises the UDP side of OSC over the loopback interface: a receiver that decodes datagrams on
 * its own thread, a socket that joins receiving with sending, and a sender that turns host names
 * into addresses on a separate look-up thread. Since delivery and look-ups are asynchronous, the
 * tests send a final marker message or wait for a state before comparing. Ports are mostly picked
 * by the system to avoid clashes. A resolver that answers on command fixes the order in which
 * look-ups finish, so races between old and new targets can be replayed.
 */
#include "outputs/OscReceiver.h"
#include "outputs/OscSocket.h"
#include "platform/JobThread.h"
#include "support/AllocationCounter.h"
#include "support/BlockingHostResolver.h"
#include "support/OscPacketBytes.h"
#include "support/OscRecorder.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
void sendDatagram (int port, const Bytes& bytes)
{
    juce::DatagramSocket socket;
    ASSERT_EQ (socket.write ("127.0.0.1", port, bytes.data(), (int) bytes.size()), (int) bytes.size());
}

void sendDatagram (int port, const OscContent& packet) { sendDatagram (port, encode (packet)); }

struct ListeningReceiver
{
    ListeningReceiver()
    {
        receiver.addListener (&recorder);
        // Port 0 lets the system pick a free one, which is then read back for the senders. The
        // listener is added first so that no message can slip by unrecorded.
        EXPECT_TRUE (receiver.connectToPort (0));
        port = receiver.getBoundPort();
    }

    // Declared before the receiver, so the receiver is destroyed first and its thread cannot call
    // a recorder that is gone.
    OscRecorder recorder;
    OscReceiver receiver;
    int port = -1;
};

} // namespace

TEST (OscReceiver, DeliversMessagesAndFlattenedBundlesInWireOrder)
{
    ListeningReceiver r;

    OscMessage one ("/one");
    one.addInt32 (1);
    sendDatagram (r.port, one);

    sendDatagram (r.port, Bytes { 0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0 }); // an int tag without its int
    sendDatagram (r.port, Bytes { 'x', 0x61, 0, 0, 0x2c, 0, 0, 0 });

    // Nested one level down and added last, so "/four" has to come after "/two" and "/three" when
    // the bundle is flattened.
    auto nested = std::make_unique<OscBundle>();
    nested->addElement (std::make_unique<OscMessage> ("/four"));
    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/two"));
    bundle.addElement (std::make_unique<OscMessage> ("/three"));
    bundle.addElement (std::move (nested));
    sendDatagram (r.port, bundle);

    // A bundle whose second message lacks its int is delivered not at all.
    auto broken = encode (bundle);
    // Walks to the second message's tags: 16 bytes of bundle header, 4 of size, 12 for "/two" with
    // its empty tags, 4 of size and 8 for the padded "/three" make offset 44. Byte 45 is then
    // padding after the comma, and turning it into an i promises an int that is not there. The
    // check guards the arithmetic against a change in the encoding.
    ASSERT_EQ (broken[16 + 4 + 12 + 4 + 8], ',');
    broken[16 + 4 + 12 + 4 + 9] = 'i';
    sendDatagram (r.port, broken);

    sendDatagram (r.port, OscMessage ("/end"));
    ASSERT_TRUE (r.recorder.waitForAddress ("/end"));

    // The empty address is one of the two malformed datagrams, which is still delivered, as a
    // message that is not valid; the other leaves no trace. From the broken bundle not even its
    // intact messages appear, or "/two" would be listed twice.
    EXPECT_EQ (r.recorder.getAddresses(), (std::vector<std::string> { "/one", "", "/two", "/three", "/four", "/end" }));
    const auto messages = r.recorder.getMessages();
    ASSERT_EQ (messages[0].getNumArguments(), 1);
    EXPECT_EQ (messages[0].getArgument (0).getInt32(), 1);
    EXPECT_FALSE (messages[1].isValid());
}

TEST (OscReceiver, ASteadyStreamAllocatesNothingOnTheReceiveThread)
{
    // Notes the receive thread's allocation count at every message.
    struct AllocationNoter final : OscReceiver::Listener
    {
        void oscMessageReceived (const OscMessage& m) override
        {
            // Counted per thread, so the encoding done by the test's thread does not disturb the
            // figure. Reading the text here also makes sure that the long string really arrived.
            if (m.getNumArguments() == 3 && m.getArgument (2).getString().size() > 20)
                counts[(size_t) received.load()] = testing_support::getAllocationsOnThisThread();

            // Raised after the count is stored, with release order; the acquire load in the
            // waiting loop then guarantees that the counts are visible to the test's thread.
            received.fetch_add (1, std::memory_order_release);
        }

        std::array<std::size_t, 64> counts {};
        std::atomic<int> received { 0 };
    } noter;

    // Comes after noter and so is destroyed before it, even when a failed assertion leaves the
    // test early.
    OscReceiver receiver;
    receiver.addListener (&noter);
    ASSERT_TRUE (receiver.connectToPort (0));

    // Messages alone and in bundles, each with a text longer than a string holds in place.
    OscMessage message ("/glove/right/flex/and/a/long/address");
    message.addFloat32 (0.5f);
    message.addInt32 (3);
    message.addString ("a text longer than the string holds in place");
    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> (message));
    bundle.addElement (std::make_unique<OscMessage> (message));

    juce::DatagramSocket sender;
    const auto sendOne = [&] (const OscContent& packet)
    {
        const auto bytes = encode (packet);
        ASSERT_EQ (sender.write ("127.0.0.1", receiver.getBoundPort(), bytes.data(), (int) bytes.size()),
                   (int) bytes.size());
    };

    // One at a time, so that none is dropped by a full socket buffer.
    for (int i = 0; i < 60; i += 3)
    {
        sendOne (message);
        sendOne (bundle);

        const auto end = juce::Time::getMillisecondCounter() + 10000;
        // Gives a round up to ten seconds; the fatal check after it stops the test at the first
        // loss, since later indexes would no longer match their packets.
        while (noter.received.load (std::memory_order_acquire) < i + 3 && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);

        ASSERT_EQ (noter.received.load (std::memory_order_acquire), i + 3);
    }

    receiver.disconnect();
    // The first of each kind may size the storage; from then on nothing is allocated.
    EXPECT_EQ (noter.counts[59], noter.counts[3]);
}

TEST (OscReceiver, ListenersComeAndGoWhileTheThreadDeliversAndARemovedOneHearsNothingMore)
{
    // Hears the stream until removed; a call after that is counted against the receiver.
    struct ComingAndGoing final : OscReceiver::Listener
    {
        explicit ComingAndGoing (std::atomic<int>& late) : lateCalls (late) {}

        void oscMessageReceived (const OscMessage&) override
        {
            // The flag is raised after removeListener has returned, so a call that finds it set is
            // one that the removal failed to prevent.
            if (removed.load())
                lateCalls.fetch_add (1);

            heard.signal();
        }

        std::atomic<int>& lateCalls;
        std::atomic<bool> removed { false };
        juce::WaitableEvent heard;
    };

    ListeningReceiver r;
    std::atomic<bool> stop { false };
    // A steady source on its own thread, so listeners are added and removed while deliveries are
    // going on.
    std::thread stream (
        [&]
        {
            juce::DatagramSocket socket;
            const auto bytes = encode (OscMessage ("/tick"));

            while (! stop.load())
            {
                socket.write ("127.0.0.1", r.port, bytes.data(), (int) bytes.size());
                juce::Thread::sleep (1);
            }
        });

    std::atomic<int> lateCalls { 0 };
    // Removed listeners are kept until the end, so a late call would be counted instead of
    // touching freed memory.
    std::vector<std::unique_ptr<ComingAndGoing>> listeners;
    bool allHeard = true;

    for (int i = 0; i < 50 && allHeard; ++i)
    {
        auto& listener = *listeners.emplace_back (std::make_unique<ComingAndGoing> (lateCalls));
        r.receiver.addListener (&listener);
        // Waiting for one call proves that the listener was in use by the receive thread before
        // its removal. A timeout ends the loop rather than the test, so the stream thread is still
        // joined.
        allHeard = listener.heard.wait (10000);
        r.receiver.removeListener (&listener);
        listener.removed = true;
    }

    stop = true;
    // Joined before any check, because destroying a thread that is still joinable ends the whole
    // process.
    stream.join();
    // Sent after the stream has stopped, so when it is heard the ticks queued before it have been
    // delivered and late calls have been counted.
    sendDatagram (r.port, OscMessage ("/end"));

    EXPECT_TRUE (allHeard) << "a listener added while the thread delivers hears the stream";
    EXPECT_TRUE (r.recorder.waitForAddress ("/end"));
    EXPECT_EQ (lateCalls.load(), 0);
}

TEST (OscReceiver, RefusesAPortAlreadyBoundAndStopsOnDisconnect)
{
    ListeningReceiver first;

    OscReceiver second;
    EXPECT_FALSE (second.connectToPort (first.port));
    EXPECT_FALSE (second.isListening());
    // The refused port is still reported as the one asked for, so getPort() does not tell whether
    // the receiver is listening.
    EXPECT_EQ (second.getPort(), first.port);

    // The failed attempt must not disturb the receiver that holds the port.
    sendDatagram (first.port, OscMessage ("/still/first"));
    EXPECT_TRUE (first.recorder.waitForAddress ("/still/first"));

    first.receiver.disconnect();
    EXPECT_FALSE (first.receiver.isListening());

    // The port is free again.
    EXPECT_TRUE (second.connectToPort (first.port));
}

TEST (OscSocket, OpeningAPortAlreadyBoundReportsTheSocketError)
{
    // Whoever holds port 8000 (this socket, or another program), it is taken.
    juce::DatagramSocket holder;
    holder.bindToPort (8000);

    OscRecorder recorder;
    OscSocket socket;
    socket.addListener (&recorder);

    OscConnectionSettings settings;
    settings.ipAddress = juce::IPAddress ("127.0.0.1");
    settings.sendPort = 9000;
    settings.receivePort = 8000;

    // A failed open returns false and also tells the listeners why, as a single state change with
    // no connected state before it.
    EXPECT_FALSE (socket.open (settings));
    EXPECT_EQ (recorder.getStates(),
               (std::vector<OscRecorder::StateChange> {
                   { OscConnection::notConnected, "Socket error: failed to connect to port: 8000" } }));
}

TEST (OscSocket, OpenedSocketSendsAndReceivesUntilClosed)
{
    UdpPeer peer;
    OscRecorder recorder;
    OscSocket socket;
    socket.addListener (&recorder);

    socket.send (OscMessage ("/before/open")); // no remote end yet: goes nowhere

    OscConnectionSettings settings;
    settings.ipAddress = juce::IPAddress ("127.0.0.1");
    settings.sendPort = peer.port();
    // Lets the system choose the receiving port, which getBoundReceivePort() reports while the
    // socket is open and gives as -1 once it is closed.
    settings.receivePort = 0;
    ASSERT_TRUE (socket.open (settings));

    OscMessage twenty ("/20/bytes");
    twenty.addInt32 (20);
    // "/20/bytes" with its terminator pads to 12 bytes, the tags take 4 and the int 4, which makes
    // 20.
    ASSERT_EQ (twenty.getEncodedSize(), 20u);
    socket.send (twenty);
    EXPECT_EQ (peer.readDatagram(), encode (twenty));

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/in/bundle"));
    socket.send (bundle);
    EXPECT_EQ (peer.readDatagram(), encode (bundle));

    const auto receivePort = socket.getBoundReceivePort();
    sendDatagram (receivePort, OscMessage ("/from/peer"));
    EXPECT_TRUE (recorder.waitForAddress ("/from/peer"));

    socket.close();
    EXPECT_EQ (socket.getBoundReceivePort(), -1);

    // Compared after closing: one state for the open and one for the close, and none for the send
    // made before the open.
    EXPECT_EQ (recorder.getStates(), (std::vector<OscRecorder::StateChange> { { OscConnection::connectedOverUdp, "" },
                                                                              { OscConnection::notConnected, "" } }));

    // Closing keeps the remote end for sending.
    socket.send (twenty);
    EXPECT_EQ (peer.readDatagram(), encode (twenty));
}

TEST (OscUdpSender, SendsNothingWithoutAUsableTarget)
{
    OscUdpSender sender;
    const OscMessage m ("/a");

    EXPECT_FALSE (sender.sendTo (m, "", 9000));
    EXPECT_FALSE (sender.sendTo (m, "127.0.0.1", 0));
    EXPECT_FALSE (sender.sendTo (m, "127.0.0.1", 65536));
    EXPECT_FALSE (sender.sendTo (m, "localhost", 9000)) << "sendTo never looks a name up";
    EXPECT_FALSE (sender.send (m));
    // The calls to sendTo carry their own host and port and leave the stored target alone, so
    // send() still has none.
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::noHost);

    UdpPeer peer;
    sender.setTarget ("127.0.0.1", peer.port());
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::ready);
    EXPECT_TRUE (sender.send (m));
    EXPECT_EQ (peer.readDatagram(), encode (m));

    // Without an engine's look-up thread a name is not looked up, and nothing goes to the address before it.
    sender.setTarget ("localhost", peer.port());
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::unknownHost);
    EXPECT_FALSE (sender.send (m));
}

TEST (OscUdpSender, HostNamesAreLookedUpOnceOnAThreadOfTheirOwnAndSendNothingUntilFound)
{
    // Resolver, thread and sender are declared in this order so that they go in reverse: the
    // sender before the thread it queues on, and the thread before the resolver it asks.
    BlockingHostResolver resolver;
    JobThread lookUps { "Host look-ups", JobThread::AtEnd::leaveIt };
    OscUdpSender sender (resolver, lookUps);
    UdpPeer peer;
    const OscMessage m ("/named");

    // A dotted address asks the name service nothing.
    sender.setTarget ("127.0.0.1", peer.port());
    EXPECT_TRUE (resolver.getCalls().empty());

    sender.setTarget ("synth.local", peer.port());
    // Reliable without a wait, because the resolver cannot answer before the test tells it to.
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::lookingUp);
    ASSERT_TRUE (resolver.waitUntilAsked ("synth.local"));
    EXPECT_FALSE (sender.send (m)) << "nothing goes to the old target meanwhile";

    resolver.answer ("synth.local", 0x7f000001);
    ASSERT_TRUE (sender.waitWhileLookingUp (5000));
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::ready);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (sender.send (m));
        EXPECT_EQ (peer.readDatagram(), encode (m));
    }

    // The same target again is not looked up again.
    sender.setTarget ("synth.local", peer.port());

    sender.setTarget ("no-such-host", peer.port());
    resolver.answer ("no-such-host", std::nullopt);
    ASSERT_TRUE (sender.waitWhileLookingUp (5000));
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::unknownHost);
    EXPECT_FALSE (sender.send (m));
    // Sent twice to show that a failed name is not asked for again at each send; the count of
    // calls below would reveal it.
    EXPECT_FALSE (sender.send (m));

    const auto calls = resolver.getCalls();
    // Two calls cover the whole test: the dotted address, the repeated "synth.local" and the sends
    // added none.
    ASSERT_EQ (calls.size(), 2u) << "one look-up per target, none per send";
    EXPECT_EQ (calls[0].host, "synth.local");
    EXPECT_EQ (calls[1].host, "no-such-host");

    for (auto& c : calls)
        EXPECT_NE (c.thread, juce::Thread::getCurrentThreadId());
}

TEST (OscUdpSender, ALateAnswerNeitherOverridesANewerTargetNorReachesADeletedSender)
{
    BlockingHostResolver resolver;
    JobThread lookUps { "Host look-ups", JobThread::AtEnd::leaveIt };
    UdpPeer peer;
    const OscMessage m ("/newer");

    OscUdpSender sender (resolver, lookUps);
    sender.setTarget ("slow.example", 9);
    // Makes sure that the look-up thread is held by this name before the target changes; otherwise
    // the change might come before the question.
    ASSERT_TRUE (resolver.waitUntilAsked ("slow.example"));

    // Changed while the name service is still thinking: a dotted address is ready at once.
    sender.setTarget ("127.0.0.1", peer.port());
    EXPECT_TRUE (sender.send (m));
    EXPECT_EQ (peer.readDatagram(), encode (m));

    // Look-ups queued behind the first: one for a sender deleted before its turn, one for a new name.
    auto gone = std::make_unique<OscUdpSender>();
    gone->setTarget ("gone.example", 9);
    gone = nullptr;
    sender.setTarget ("after.example", peer.port());

    // An answer for a target no longer wanted, 10.0.0.1. It must be dropped: taking it would make
    // the sender ready while "after.example" is still open.
    resolver.answer ("slow.example", 0x0a000001);
    // The next question can be asked only once the thread is done with the first name, so from
    // here on the late answer has been dealt with.
    ASSERT_TRUE (resolver.waitUntilAsked ("after.example"));
    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::lookingUp);
    EXPECT_FALSE (sender.send (m));

    resolver.answer ("after.example", 0x7f000001);
    ASSERT_TRUE (sender.waitWhileLookingUp (5000));

    EXPECT_EQ (sender.getTargetState(), OscUdpSender::TargetState::ready);
    EXPECT_TRUE (sender.send (m));
    EXPECT_EQ (peer.readDatagram(), encode (m));

    // The deleted sender's name was never asked for.
    for (auto& c : resolver.getCalls())
        EXPECT_NE (c.host, "gone.example");
}

TEST (OscUdpSender, TheSystemResolverFindsLocalhost)
{
    EXPECT_EQ (SystemHostResolver().lookUpIPv4 ("localhost"), std::optional<std::uint32_t> (0x7f000001));
    EXPECT_EQ (HostResolver::parseNumericIPv4 ("192.168.1.20"), std::optional<std::uint32_t> (0xc0a80114));

    // Strict on purpose, as text refused here is treated as a name: three parts, a part above 255,
    // a trailing space and an IPv6 address all fail.
    for (auto* notDotted : { "", "localhost", "1.2.3", "256.1.1.1", "1.2.3.4 ", "::1" })
        EXPECT_FALSE (HostResolver::parseNumericIPv4 (notDotted).has_value()) << notDotted;
}
