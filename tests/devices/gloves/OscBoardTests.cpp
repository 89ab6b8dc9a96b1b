#include "devices/gloves/OscBoard.h"
#include "engine/KorvelEngine.h"
#include "platform/NetworkInterfaceList.h"
#include "support/LoopbackOscBoard.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace
{
using testing_support::runMessageLoopUntil;

/** Records what the board reports, from whichever thread it reports on. */
class BoardRecorder final : public OscBoard::Listener
{
public:
    void analogueInputsReceived (OscBoard&, const std::array<float, 16>& v) override
    {
        add ([&] { analogue.push_back (v); });
    }
    void digitalInputsReceived (OscBoard&, const std::array<bool, 16>& v) override
    {
        add ([&] { digital.push_back (v); });
    }
    void imuDataReceived (OscBoard&, const std::array<float, 9>& v) override
    {
        add ([&] { imu.push_back (v); });
    }
    void serialDataReceived (OscBoard&, int port, const std::vector<std::uint8_t>& bytes) override
    {
        add ([&] { serial.push_back ({ port, bytes }); });
    }
    void boardConnected (OscBoard&, const juce::String& address) override
    {
        add ([&] { connected.push_back (address); });
    }
    void batteryVoltageReceived (OscBoard&, float volts) override
    {
        add ([&] { battery.push_back (volts); });
    }
    void connectionAttemptFailed (OscBoard&) override
    {
        add ([&] { ++failures; });
    }

    /** Waits for this many reports of any kind; false after the time-out. */
    bool waitForReports (int count, int timeoutMs = 5000)
    {
        // The count is cumulative over every kind of report and is not reset, so callers pass the
        // total since the fixture was built, not the number of new ones. Reports that came in
        // before the call count too: the predicate is checked before the first wait, so an early
        // report is not missed.
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return reports >= count; });
    }

    // Guards the lists, the failure count and the report count. It is public so that a test can
    // hold it while reading the lists, because reports may come from another thread.
    std::mutex lock;
    std::vector<std::array<float, 16>> analogue;
    std::vector<std::array<bool, 16>> digital;
    std::vector<std::array<float, 9>> imu;
    std::vector<std::pair<int, std::vector<std::uint8_t>>> serial;
    std::vector<juce::String> connected;
    std::vector<float> battery;
    int failures = 0;

private:
    // Stores the value and raises the count under one lock, so a waiter that sees the new count
    // also finds the value. The lock is released before notifying, which lets the woken thread
    // take it at once.
    template <typename F>
    void add (F&& f)
    {
        {
            const std::lock_guard<std::mutex> l (lock);
            f();
            ++reports;
        }

        changed.notify_all();
    }

    std::condition_variable changed;
    int reports = 0;
};

/** The adapters the test says this computer has, in the seams while it lives. */
class FixedInterfaces final : public NetworkInterfaceList
{
public:
    // Each entry gets the same name and flag, so the addresses alone decide what the board picks.
    FixedInterfaces (PlatformSeams& s, std::vector<const char*> addresses) : seams (s)
    {
        for (auto* a : addresses)
            list.push_back ({ "eth", juce::IPAddress (a), true });

        seams.set<NetworkInterfaceList> (this);
    }

    // The seams hold a plain pointer to this object, so it has to be withdrawn before the object
    // goes away.
    ~FixedInterfaces() override { seams.replace<NetworkInterfaceList> (this, nullptr); }

    bool getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result) override
    {
        result = list;
        return true;
    }

private:
    PlatformSeams& seams;
    std::vector<NetworkInterfaceAddress> list;
};

class OscBoardTest : public ::testing::Test
{
protected:
    OscBoardTest()
    {
        board.addListener (&recorder);
        board.getBoardFinder().setBroadcastAddress ("127.0.0.1"); // pings stay on this machine
        // The peer was built without a host port, so it must be told here where the board listens
        // before it can send anything to it.
        peer.setHostPort (receivePort);
    }

    ~OscBoardTest() override { board.removeListener (&recorder); }

    void connectToPeer() { ASSERT_TRUE (board.connect ("127.0.0.1", peer.getListenPort(), receivePort)); }

    /** The peer's messages up to and including the marker pulse sent after the ones under test. */
    std::vector<OscMessage> messagesBeforeMarker()
    {
        // Output 1 is reserved for the marker. A test that pulsed output 1 itself would end the
        // wait too early, and pop_back() would then drop the wrong message. The board must be
        // connected, or the marker is not sent and the wait fails.
        board.setPulseWidthOutput (1);
        EXPECT_TRUE (peer.waitForAddress ("/outputs/pulse/width/1"));
        auto messages = peer.takeReceived();
        messages.pop_back();
        return messages;
    }

    /** Sends from the peer and waits until the board has reported it. */
    void deliver (const OscMessage& message, int reportsSoFar)
    {
        // reportsSoFar is the total before this message; sending one message at a time keeps the
        // order of reports predictable.
        ASSERT_TRUE (peer.send (message));
        ASSERT_TRUE (recorder.waitForReports (reportsSoFar + 1));
    }

    // The order of these members matters. The engine's options point at the clock, and the board
    // uses the engine and reports to the recorder, so the board comes last and is destroyed first,
    // while the others still exist.
    ManualClock clock;
    KorvelEngine engine { Engine::Options { .clock = &clock } };
    int receivePort = LoopbackOscBoard::findFreeUdpPort();
    LoopbackOscBoard peer;
    BoardRecorder recorder;
    OscBoard board { engine };
};
} // namespace

TEST_F (OscBoardTest, LedColourSendsRedGreenBlueAsABlobOnlyWhileConnected)
{
    // Sent before connecting, with the same colour as the next call: if it got through, three
    // messages would be counted instead of two.
    board.setRgbOutput (0xff336699);
    connectToPeer();
    board.setRgbOutput (0xff336699);
    board.setRgbOutput (0x00010203); // alpha is not sent

    const auto messages = messagesBeforeMarker();

    ASSERT_EQ (messages.size(), 2u) << "nothing was sent before connecting";
    EXPECT_EQ (messages[0].getAddress(), "/outputs/rgb/5");
    ASSERT_EQ (messages[0].getNumArguments(), 1);
    // The colour is packed as alpha, red, green, blue: 0xff336699 loses its top byte 0xff and
    // becomes 33, 66, 99. An alpha of 0 does not suppress the message, as 0x00010203 shows.
    EXPECT_EQ (messages[0].getArgument (0).getBlob(), (std::vector<std::uint8_t> { 0x33, 0x66, 0x99 }));
    EXPECT_EQ (messages[1].getArgument (0).getBlob(), (std::vector<std::uint8_t> { 0x01, 0x02, 0x03 }));
}

TEST_F (OscBoardTest, PulseWidthGoesToOutputsUpToSixteenWithTheValue250)
{
    connectToPeer();
    board.setPulseWidthOutput (17);
    board.setPulseWidthOutput (8);
    board.setPulseWidthOutput (16);

    const auto messages = messagesBeforeMarker();

    ASSERT_EQ (messages.size(), 2u) << "output 17 sends nothing";
    EXPECT_EQ (messages[0].getAddress(), "/outputs/pulse/width/8");
    EXPECT_EQ (messages[1].getAddress(), "/outputs/pulse/width/16");
    ASSERT_EQ (messages[0].getNumArguments(), 1);
    EXPECT_TRUE (messages[0].getArgument (0).isInt32());
    EXPECT_EQ (messages[0].getArgument (0).getInt32(), 250);

    board.disconnect();
    EXPECT_FALSE (board.isConnected());
}

TEST_F (OscBoardTest, ConnectFailsWithoutAnAddressOrWithThePortTaken)
{
    // The receive port is still free at this point, so the missing address is the sole reason for
    // the failure.
    EXPECT_FALSE (board.connect ({}, peer.getListenPort(), receivePort));
    EXPECT_FALSE (board.isConnected());

    // Takes the receive port first, so the next attempt has a good address and fails for the port
    // alone. The assertion below makes sure the port really is occupied.
    LoopbackOscBoard squatter ({ .listenPort = receivePort });
    ASSERT_TRUE (squatter.isListening());
    EXPECT_FALSE (board.connect ("127.0.0.1", peer.getListenPort(), receivePort));
    EXPECT_FALSE (board.isConnected());
}

TEST_F (OscBoardTest, InputMessagesReachTheListenersWithMissingOrMistypedArgumentsAsZero)
{
    connectToPeer();
    int reports = 0;

    OscMessage analogue ("/inputs/analogue");
    // Twenty values, 0 to 19, are four more than the array holds. Argument 2 is then turned into
    // the integer 7, which must come out as 0 and not as 7.
    for (int i = 0; i < 20; ++i)
        analogue.addFloat32 ((float) i);
    analogue.getArgument (2).setInt32 (7);
    deliver (analogue, reports++);

    OscMessage digital ("/inputs/digital");
    // Integers count as true when non-zero. The float added after them lands at index 3 and reads
    // as false although its value is 1, and the twelve missing arguments stay false.
    for (int v : { 0, 1, 5 })
        digital.addInt32 (v);
    digital.addFloat32 (1.0f);
    deliver (digital, reports++);

    OscMessage imu ("/imu");
    // Three of nine values, the middle one a string: the result is 1.5, 0, -2 and then six zeros.
    // A bad argument does not shift the ones after it.
    imu.addFloat32 (1.5f);
    imu.addString ("x");
    imu.addFloat32 (-2.0f);
    deliver (imu, reports++);

    OscMessage battery ("/battery");
    battery.addFloat32 (3.9f);
    deliver (battery, reports++);

    ASSERT_TRUE (peer.sendSerial ({ 'Q', 0x27, 0x10 }));
    // waitForReports takes the new total itself, hence the pre-increment, whereas deliver adds the
    // one.
    ASSERT_TRUE (recorder.waitForReports (++reports));

    const std::lock_guard<std::mutex> l (recorder.lock);
    ASSERT_EQ (recorder.analogue.size(), 1u);
    std::array<float, 16> expectedAnalogue {};
    for (int i = 0; i < 16; ++i)
        expectedAnalogue[(std::size_t) i] = i == 2 ? 0.0f : (float) i;
    EXPECT_EQ (recorder.analogue[0], expectedAnalogue) << "the first 16; an int reads as 0";

    ASSERT_EQ (recorder.digital.size(), 1u);
    std::array<bool, 16> expectedDigital {};
    expectedDigital[1] = expectedDigital[2] = true;
    EXPECT_EQ (recorder.digital[0], expectedDigital) << "0, 1, 5 give false, true, true; a float and the rest false";

    ASSERT_EQ (recorder.imu.size(), 1u);
    EXPECT_EQ (recorder.imu[0], (std::array<float, 9> { 1.5f, 0.0f, -2.0f }));
    EXPECT_EQ (recorder.battery, (std::vector<float> { 3.9f }));
    ASSERT_EQ (recorder.serial.size(), 1u);
    EXPECT_EQ (recorder.serial[0].first, 1);
    EXPECT_EQ (recorder.serial[0].second, (std::vector<std::uint8_t> { 'Q', 0x27, 0x10 }));
}

TEST_F (OscBoardTest, RatesCountMessagesPerSecondWithSerialOnesWithoutABlobIncluded)
{
    connectToPeer();

    // Neither serial message holds exactly one blob, one having none and the other two. They cause
    // no listener call but still count towards the rates.
    OscMessage notABlob ("/inputs/serial/1");
    notABlob.addInt32 (3);
    OscMessage twoBlobs ("/inputs/serial/1");
    OscArgument blob;
    blob.setBlob ("ab", 2);
    twoBlobs.addArgument (blob);
    twoBlobs.addArgument (blob);

    // One receive thread takes them in order: once the last analogue one is reported, all are counted.
    for (auto* m : { &notABlob, &twoBlobs })
        ASSERT_TRUE (peer.send (*m));

    ASSERT_TRUE (peer.sendAnalogue ({}));
    ASSERT_TRUE (peer.send (OscMessage ("/something/else")));
    ASSERT_TRUE (peer.sendAnalogue ({}));
    // Five messages were sent, but just the two analogue ones are reported.
    ASSERT_TRUE (recorder.waitForReports (2));

    clock.advance (OscBoard::rateIntervalMs * 2); // the first period sees all five, the second none
    EXPECT_EQ (board.getMessageRate(), 0.0f);

    ASSERT_TRUE (peer.sendAnalogue ({}));
    ASSERT_TRUE (peer.send (notABlob));
    ASSERT_TRUE (peer.sendAnalogue ({}));
    ASSERT_TRUE (recorder.waitForReports (4));
    // Ends the period by hand after half a second. Three messages in 0.5 s make 6 per second, of
    // which two analogue ones make 4 and one serial one makes 2.
    clock.advance (500);
    board.rateTimerCallback();

    EXPECT_FLOAT_EQ (board.getMessageRate(), 6.0f);
    EXPECT_FLOAT_EQ (board.getAnalogueRate(), 4.0f);
    EXPECT_FLOAT_EQ (board.getSerialRate(), 2.0f);

    const std::lock_guard<std::mutex> l (recorder.lock);
    EXPECT_TRUE (recorder.serial.empty()) << "no serial call without exactly one blob";
}

TEST_F (OscBoardTest, FindsTheBoardByPingAndTellsItWhereToSend)
{
    FixedInterfaces interfaces (engine.changePlatformSeams(), { "10.0.0.2", "192.168.1.20" });

    board.searchForBoard (peer.getListenPort(), receivePort);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! recorder.connected.empty(); }));

    EXPECT_EQ (recorder.connected, (std::vector<juce::String> { "127.0.0.1" }));
    EXPECT_TRUE (board.isConnected());
    EXPECT_EQ (board.getBoardAddress(), "127.0.0.1");
    EXPECT_EQ (peer.getNumPings(), 1);

    const auto messages = messagesBeforeMarker();
    ASSERT_EQ (messages.size(), 2u) << "only the 192.168 address is given, after the broadcast address";
    for (auto& m : messages)
        EXPECT_EQ (m.getAddress(), "/osc/remote/ip");
    EXPECT_EQ (messages[0].getArgument (0).getString(), "255.255.255.255");
    EXPECT_EQ (messages[1].getArgument (0).getString(), "192.168.1.20");

    // Connected: the board's data now comes in.
    ASSERT_TRUE (peer.sendBattery (4.0f));
    // The connection was the first report, so the battery makes two.
    ASSERT_TRUE (recorder.waitForReports (2));

    clock.advance (OscOlla::replyTimeoutMs);
    EXPECT_EQ (recorder.failures, 0) << "an answered ping does not time out";
}

TEST_F (OscBoardTest, LinkLocalAddressIsGivenWhenNoLocalNetworkOneIs)
{
    // No 192.168 address is in the list, so the 169.254 one is chosen. The loopback address before
    // it and the 172.16 one after it are both passed over, which keeps the count at two messages.
    FixedInterfaces interfaces (engine.changePlatformSeams(), { "127.0.0.1", "169.254.7.7", "172.16.0.3" });

    board.searchForBoard (peer.getListenPort(), receivePort);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! recorder.connected.empty(); }));

    const auto messages = messagesBeforeMarker();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[1].getArgument (0).getString(), "169.254.7.7");
}

TEST_F (OscBoardTest, ReplyWithoutAnAddressTextReportsAnEmptyAddressAndStaysDisconnected)
{
    // The reply carries an integer where the address text belongs. boardConnected is still called,
    // so a listener must not take that call alone as proof of a connection; isConnected() tells
    // the two cases apart.
    LoopbackOscBoard damaged ({ .hostPort = receivePort, .replyWithIntAddress = true });
    FixedInterfaces interfaces (engine.changePlatformSeams(), {});

    board.searchForBoard (damaged.getListenPort(), receivePort);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! recorder.connected.empty(); }));

    EXPECT_EQ (recorder.connected, (std::vector<juce::String> { "" }));
    EXPECT_FALSE (board.isConnected());
}

TEST_F (OscBoardTest, KeptAddressIsUsedWhenDiscoveredOnesAreNot)
{
    FixedInterfaces interfaces (engine.changePlatformSeams(), {});
    LoopbackOscBoard elsewhere ({ .hostPort = receivePort, .replyAddress = "10.1.2.3" });
    board.setUseDiscoveredAddress (false);
    board.setBoardAddress ("127.0.0.1");

    board.searchForBoard (elsewhere.getListenPort(), receivePort);
    ASSERT_TRUE (runMessageLoopUntil ([&] { return ! recorder.connected.empty(); }));

    EXPECT_EQ (recorder.connected, (std::vector<juce::String> { "127.0.0.1" }));
    EXPECT_EQ (board.getBoardAddress(), "127.0.0.1");
}

TEST_F (OscBoardTest, NoReplyWithinTwoSecondsIsAFailedAttempt)
{
    LoopbackOscBoard silent ({ .hostPort = receivePort, .answerPings = false });

    board.searchForBoard (silent.getListenPort(), receivePort);
    // Makes sure the ping has gone out before time is moved.
    ASSERT_TRUE (silent.waitForPings (1));

    // Checks both sides of the limit: one millisecond short gives no failure, and the last
    // millisecond gives exactly one. The time-out runs inside advance(), so no waiting is needed
    // before the check.
    clock.advance (OscOlla::replyTimeoutMs - 1);
    EXPECT_EQ (recorder.failures, 0);
    clock.advance (1);

    EXPECT_EQ (recorder.failures, 1);
    EXPECT_TRUE (recorder.connected.empty());
    EXPECT_FALSE (board.getBoardFinder().isWaiting());
    EXPECT_FALSE (board.isConnected());

    // A late reply finds nobody waiting.
    OscMessage late ("/ping");
    late.addString ("127.0.0.1");
    // The reply is handed straight to the finder, without a socket. Pumping the messages
    // afterwards gives a wrongly queued connection report the chance to show up before the list is
    // checked.
    board.getBoardFinder().oscMessageReceived (late);
    testing_support::pumpMessages();
    EXPECT_TRUE (recorder.connected.empty());
}

TEST_F (OscBoardTest, OnceConnectedOnlyTheBoardsDatagramsAreTaken)
{
    // A different loopback address gives these datagrams another source while they still reach the
    // board's port.
    LoopbackOscBoard stranger ({ .hostPort = receivePort, .bindAddress = "127.0.0.2" });
    ASSERT_TRUE (stranger.isListening());
    connectToPeer();

    ASSERT_TRUE (stranger.sendBattery (3.5f));
    ASSERT_TRUE (peer.sendBattery (4.0f));
    ASSERT_TRUE (recorder.waitForReports (1));
    // A rejected datagram causes no listener report, so its counter is polled separately. Without
    // this wait the test could finish before the stranger's message had been handled.
    ASSERT_TRUE (runMessageLoopUntil ([&] { return board.getNumRejectedDatagrams() == 1; }));

    const std::lock_guard<std::mutex> l (recorder.lock);
    EXPECT_EQ (recorder.battery, (std::vector<float> { 4.0f }));
}
