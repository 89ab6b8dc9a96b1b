#include "outputs/OscReceiver.h"
#include "outputs/OscSocket.h"
#include "support/OscPacketBytes.h"
#include "support/OscRecorder.h"
#include "support/UdpPeer.h"

#include <gtest/gtest.h>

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
        EXPECT_TRUE (receiver.connectToPort (0));
        port = receiver.getBoundPort();
    }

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

    sendDatagram (r.port, Bytes{0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0}); // an int tag without its int
    sendDatagram (r.port, Bytes{'x', 0x61, 0, 0, 0x2c, 0, 0, 0});

    auto nested = std::make_unique<OscBundle>();
    nested->addElement (std::make_unique<OscMessage> ("/four"));
    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/two"));
    bundle.addElement (std::make_unique<OscMessage> ("/three"));
    bundle.addElement (std::move (nested));
    sendDatagram (r.port, bundle);

    // A bundle whose second message lacks its int is delivered not at all.
    auto broken = encode (bundle);
    ASSERT_EQ (broken[16 + 4 + 12 + 4 + 8], ',');
    broken[16 + 4 + 12 + 4 + 9] = 'i';
    sendDatagram (r.port, broken);

    sendDatagram (r.port, OscMessage ("/end"));
    ASSERT_TRUE (r.recorder.waitForAddress ("/end"));

    EXPECT_EQ (r.recorder.getAddresses(), (std::vector<std::string>{"/one", "", "/two", "/three", "/four", "/end"}));
    const auto messages = r.recorder.getMessages();
    ASSERT_EQ (messages[0].getNumArguments(), 1);
    EXPECT_EQ (messages[0].getArgument (0).getInt32(), 1);
    EXPECT_FALSE (messages[1].isValid());
}

TEST (OscReceiver, RefusesAPortAlreadyBoundAndStopsOnDisconnect)
{
    ListeningReceiver first;

    OscReceiver second;
    EXPECT_FALSE (second.connectToPort (first.port));
    EXPECT_FALSE (second.isListening());
    EXPECT_EQ (second.getPort(), first.port);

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
    settings.receivePort = 0;
    ASSERT_TRUE (socket.open (settings));

    OscMessage twenty ("/20/bytes");
    twenty.addInt32 (20);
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
    EXPECT_FALSE (sender.send (m));

    UdpPeer peer;
    sender.setTarget ("127.0.0.1", peer.port());
    EXPECT_TRUE (sender.send (m));
    EXPECT_EQ (peer.readDatagram(), encode (m));
}
