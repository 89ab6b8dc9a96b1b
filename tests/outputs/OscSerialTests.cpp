/*
 * Runs an OSC connection over a pseudo terminal that stands in for a serial device. Outgoing
 * packets are read at the far end and compared byte by byte as SLIP frames; incoming frames are
 * written there, and a recorder collects the messages and connection states that follow. Delivery
 * happens on the port's own thread, so the tests wait for a last address or a number of states
 * before they compare.
 */
#include "outputs/OscSerial.h"
#include "outputs/SlipEncoder.h"
#include "support/OscPacketBytes.h"
#include "support/OscRecorder.h"
#include "support/PseudoTerminal.h"

#include <gtest/gtest.h>

namespace
{
Bytes frameOf (const OscContent& packet)
{
    const auto bytes = encode (packet);
    return SlipEncoder::encode (bytes.data(), bytes.size());
}

Bytes operator+ (Bytes a, const Bytes& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

struct OscSerialTest : public ::testing::Test
{
    OscSerialTest()
    {
        connection.addListener (&recorder);
        settings.connectionType = 1;
        settings.serialPortName = device.getName();
    }

    PseudoTerminal device;
    ScopedSerialDevices devices{{device.getName()}};
    OscRecorder recorder;
    // Declared after the recorder and therefore destroyed before it, as it keeps the recorder's
    // address as a listener.
    OscSerial connection { devices, 10000 }; // a busy machine may not run the port's thread within the usual 100 ms
    OscConnectionSettings settings;
};
} // namespace

TEST_F (OscSerialTest, SentPacketsAreSlipFramesWithEscapesAndOneTrailingEnd)
{
    ASSERT_TRUE (connection.open (settings));

    OscMessage m ("/e");
    OscArgument blob;
    blob.setBlob ("\xc0\xdb\x01\xc0", 4);
    m.addArgument (blob);
    connection.send (m);

    // The blob's four bytes c0 db 01 c0 grow to seven: c0 becomes db dc, db becomes db dd and 01
    // stays. The 16 bytes of the message thus become 19, and the closing c0 makes 20. The length
    // field still says 4, because escaping comes after encoding.
    const Bytes expected{0x2f, 0x65, 0, 0, 0x2c, 'b', 0, 0, 0, 0, 0, 4, 0xdb, 0xdc, 0xdb, 0xdd, 0x01, 0xdb, 0xdc, 0xc0};
    EXPECT_EQ (device.read (expected.size()), expected);

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/in/bundle"));
    connection.send (bundle);
    const auto frame = frameOf (bundle);
    EXPECT_EQ (device.read (frame.size()), frame);
}

TEST_F (OscSerialTest, ReceivedFramesDeliverTheirMessagesAndDropTheMalformed)
{
    ASSERT_TRUE (connection.open (settings));

    OscMessage first ("/first");
    first.addInt32 (1);

    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/bundled/one"));
    bundle.addElement (std::make_unique<OscMessage> ("/bundled/two"));

    // In turn: db followed by a byte that is no valid escape, an int tag without its int, and a
    // packet that does not start with a slash. Each ends in c0, so the reader can pick up again at
    // the next frame.
    const Bytes badEscape{0x2f, 0x61, 0, 0, 0xdb, 0x41, 0, 0, 0x2c, 0, 0, 0, 0xc0};
    const Bytes undecodable{0x2f, 0x61, 0, 0, 0x2c, 'i', 0, 0, 0xc0};
    const Bytes notOsc{'x', 0x61, 0, 0, 0x2c, 0, 0, 0, 0xc0};

    device.write (Bytes{0xc0} + frameOf (first) + badEscape + frameOf (bundle) + undecodable + notOsc +
                  frameOf (OscMessage ("/last")));
    // Frames are handled in order, so once the last is heard the bad ones have had their chance to
    // show up.
    ASSERT_TRUE (recorder.waitForAddress ("/last"));

    EXPECT_EQ (recorder.getAddresses(), (std::vector<std::string>{"/first", "/bundled/one", "/bundled/two", "/last"}));
    EXPECT_EQ (recorder.getMessages()[0].getArgument (0).getInt32(), 1);
}

TEST_F (OscSerialTest, PortStatesBecomeConnectionStates)
{
    ASSERT_TRUE (connection.open (settings));
    connection.close();
    ASSERT_TRUE (recorder.waitForStates (2));

    // A failed open reports a state as well, carrying the reason, which makes it the third one
    // recorded.
    settings.serialPortName = "/dev/ttyKORVEL99";
    EXPECT_FALSE (connection.open (settings));

    EXPECT_EQ (recorder.getStates(),
               (std::vector<OscRecorder::StateChange> {
                   { OscConnection::connectedOverSerial, "" },
                   { OscConnection::notConnected, "" },
                   { OscConnection::notConnected, "Serial port error: Port does not exist: /dev/ttyKORVEL99" } }));
}

TEST_F (OscSerialTest, UnpluggedDeviceBecomesNotConnected)
{
    ASSERT_TRUE (connection.open (settings));
    device.closeMaster();
    // The loss is noticed on the port's thread, hence the wait: the first state is the connection,
    // the second its end.
    ASSERT_TRUE (recorder.waitForStates (2));
    EXPECT_EQ (recorder.getStates()[1].state, OscConnection::notConnected);

    // Nothing is expected of this send except that it returns with the device gone.
    connection.send (OscMessage ("/nobody/listens"));
}
