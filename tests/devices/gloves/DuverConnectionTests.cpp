/*
 * Tests the OSC link to a glove against a board peer on the loopback address, from single messages
 * up to the handshake that tells the glove where to send. Calls that wait for an answer block, so
 * a test that has to answer runs them with std::async, reads the command at the peer and then
 * replies to the receive port. Reading first also fixes the order: it proves that the command went
 * out before the test goes on. Attempt lengths are chosen per test, short where attempts should
 * run out and long where an answer or a cancel should end the wait. Handshake tests describe the
 * machine's network adapters themselves.
 */
#include "core/Engine.h"
#include "devices/gloves/Duver.h"
#include "devices/gloves/DuverConnection.h"
#include "platform/NetworkInterfaceList.h"
#include "platform/SerialDeviceList.h"
#include "support/DuverBoardPeer.h"
#include "support/FakeNetworkInterfaces.h"

#include <gtest/gtest.h>

#include <future>
#include <iostream>
#include <sstream>

using namespace DuverHelpers;

namespace
{
/** A connection to a board peer on 127.0.0.1, with attempts as long as the test asks. */
class DuverConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The peer answers to this port, so it has to be known before a connection opens; the
        // connection in turn sends to the port the peer already has.
        receivePort = findFreeUdpPort();
        ASSERT_GT (receivePort, 0);
        settings.ipAddress = juce::IPAddress ("127.0.0.1");
        settings.sendPort = board.port();
        settings.receivePort = receivePort;
        settings.deviceName = "Ondo Glove (Right)";
    }

    /** Each attempt waits as long as the test asks. */
    std::unique_ptr<Connection> open (int attemptMs = Timeouts {}.attemptMs)
    {
        auto c = std::make_unique<Connection> (settings, waitingFor (attemptMs));
        EXPECT_TRUE (c->open());
        return c;
    }

    /** Waits as long as the test asks, on the system's machine or one whose adapters the test describes. */
    static std::shared_ptr<WaitControl> waitingFor (int attemptMs = Timeouts {}.attemptMs,
                                                    Machine machine = { SerialDeviceList::system(),
                                                                        NetworkInterfaceList::system() })
    {
        return std::make_shared<WaitControl> (Timeouts { .attemptMs = attemptMs }, machine);
    }

    static Machine machineWith (NetworkInterfaceList& adapters) { return { SerialDeviceList::system(), adapters }; }

    DuverBoardPeer board;
    ConnectionSettings settings;
    int receivePort = 0;
};
} // namespace

TEST_F (DuverConnectionTest, RetriesMakeOneAttemptMoreThanTheirNumberAndWriteNoDebugText)
{
    auto connection = open (20);

    // Unanswered attempts are the glove's business, said through its state: no console text for each.
    std::ostringstream written;
    // Captures what is written to std::cerr during the attempts. The guard below puts the old
    // buffer back on every way out, before the local stream it points to is destroyed.
    auto* const previous = std::cerr.rdbuf (written.rdbuf());
    const juce::ScopeGuard restore { [previous] { std::cerr.rdbuf (previous); } };

    for (int retries : { 0, 5 })
    {
        SCOPED_TRACE (retries);
        EXPECT_FALSE (connection->sendAcknowledged (OscMessage ("/unmute"), retries));
        // Counting ends after 300 ms without a message, well above the 20 ms attempts, so a pause
        // between two attempts is not taken for the end. With 5 retries it finds 6 messages.
        EXPECT_EQ (board.countUntilQuiet (300), retries + 1);

        EXPECT_TRUE (connection->sendAndWaitForReply (OscMessage ("/name"), retries).isEmpty());
        EXPECT_EQ (board.countUntilQuiet (300), retries + 1);
    }

    EXPECT_EQ (written.str(), "");
}

TEST_F (DuverConnectionTest, AnswerOfTheSameAddressAcknowledgesAndAQueryReturnsIt)
{
    auto connection = open (5000);

    // No retries here: the single attempt of 5 seconds has to be ended by the answer.
    auto acknowledged =
        std::async (std::launch::async, [&] { return connection->sendAcknowledged (OscMessage ("/unmute"), 0); });
    const auto command = board.read();
    EXPECT_EQ (command.getAddress(), "/unmute");

    OscMessage echo ("/unmute");
    echo.addInt32 (1); // arguments do not matter to an acknowledgement
    board.answer (echo, receivePort);
    EXPECT_TRUE (acknowledged.get());

    auto queried =
        std::async (std::launch::async, [&] { return connection->sendAndWaitForReply (OscMessage ("/name"), 0); });
    // Takes the query off the peer and makes sure it was sent before the answer goes out.
    board.read();
    OscMessage reply ("/name");
    reply.addString ("Ondo Glove (Right)");
    board.answer (reply, receivePort);

    const auto got = queried.get();
    EXPECT_EQ (got.getAddress(), "/name");
    ASSERT_EQ (got.getNumArguments(), 1);
    EXPECT_EQ (got.getArgument (0).getString(), "Ondo Glove (Right)");
}

TEST_F (DuverConnectionTest, LateAnswerSatisfiesTheRetryOfTheSameAddress)
{
    auto connection = open (300);

    // Retries to spare: on a busy machine the answer may reach the third attempt or a later one rather than the
    // second, and any retry it reaches is what is checked.
    auto acknowledged =
        std::async (std::launch::async, [&] { return connection->sendAcknowledged (OscMessage ("/unmute"), 30); });
    board.read();

    // The second sending means the first attempt gave up; its answer comes now.
    ASSERT_EQ (board.read().getAddress(), "/unmute");
    board.answer (OscMessage ("/unmute"), receivePort);
    EXPECT_TRUE (acknowledged.get());
}

TEST_F (DuverConnectionTest, OfTwoWaitingOnOneAddressTheOlderIsAnswered)
{
    // One attempt has to outlast the start of both calls and the answer, yet it also sets how long
    // the unanswered call keeps the test waiting.
    auto connection = open (1500);

    auto older =
        std::async (std::launch::async, [&] { return connection->sendAndWaitForReply (OscMessage ("/name"), 0); });
    // The second query starts only after the first has reached the board, which settles which of
    // the two is older.
    board.read();
    auto newer =
        std::async (std::launch::async, [&] { return connection->sendAndWaitForReply (OscMessage ("/name"), 0); });
    board.read();

    OscMessage reply ("/name");
    reply.addString ("first");
    board.answer (reply, receivePort);

    // One answer serves one waiting call. The newer query is not given a copy and comes back empty
    // when its only attempt runs out.
    EXPECT_EQ (older.get().getNumArguments(), 1);
    EXPECT_TRUE (newer.get().isEmpty());
}

TEST_F (DuverConnectionTest, CancellingEndsTheWaitsAtOnceAndForGood)
{
    // An attempt lasts a minute and five retries are allowed, so only the cancel can end the query
    // soon.
    auto waits = waitingFor (60000);
    Connection connection (settings, waits);
    ASSERT_TRUE (connection.open());

    auto queried =
        std::async (std::launch::async, [&] { return connection.sendAndWaitForReply (OscMessage ("/name"), 5); });
    board.read();
    waits->cancel();
    EXPECT_TRUE (queried.get().isEmpty());

    // The cancel stays in force: a later call fails without putting a single message on the wire.
    EXPECT_FALSE (connection.sendAcknowledged (OscMessage ("/unmute"), 5));
    EXPECT_EQ (board.countUntilQuiet (100), 0);
}

TEST_F (DuverConnectionTest, TimeTagsOfBundledMessagesAreCounted)
{
    auto connection = open();
    OscBundle bundle;
    bundle.addElement (std::make_unique<OscMessage> ("/quaternion"));
    std::vector<std::uint8_t> bytes;

    juce::DatagramSocket sender (false);

    // From 41 to 42 nothing is missing, from 42 to 44 one tag is, so three stored tags give a gap
    // total of 1.
    for (std::uint64_t tag : { 41ull, 42ull, 44ull })
    {
        bundle.timeTag = tag;
        bytes.assign (bundle.getEncodedSize(), 0);
        // The buffer is cut to the length encode() returns, so no spare bytes are sent.
        bytes.resize (bundle.encode (bytes.data(), bytes.size()));
        sender.write ("127.0.0.1", receivePort, bytes.data(), (int) bytes.size());
    }

    // The datagrams arrive on their own time; this polls for up to 5 seconds (500 * 10 ms) and
    // stops as soon as three are counted.
    for (int i = 0; i < 500 && connection->getPacketRateCounter().getNumStored() < 3; ++i)
        juce::Thread::sleep (10);

    EXPECT_EQ (connection->getPacketRateCounter().getNumStored(), 3);
    EXPECT_EQ (connection->getPacketRateCounter().getGapTotal(), 1);
}

namespace
{
/** Records what a board reports. */
struct RecordingBoardListener final : public Duver::Listener
{
    void quaternionReceived (const Quaternion&) override {}
    void sensorsReceived (const Duver::Sensors&) override {}
    void batteryReceived (const Battery&) override {}
    void echoReceived (double) override {}
    void oscPassThrough (Duver&, const OscMessage&) override {}

    void connectionStateChanged (Duver::ConnectionState state, const juce::String& text) override
    {
        const std::lock_guard<std::mutex> l (lock);
        states.push_back ({ state, text });
    }

    std::mutex lock;
    std::vector<std::pair<Duver::ConnectionState, juce::String>> states;
};
} // namespace

TEST_F (DuverConnectionTest, LedAndVibrationMessagesAreSentAsTheBoardExpectsThem)
{
    // This local name hides the fixture's peer, which is why the peer is reached through
    // this->board below.
    Duver board (Clock::system(), settings, waitingFor());
    ASSERT_TRUE (board.getConnection().open());
    const auto colour = ArgbColour (10, 20, 30);
    board.setLedColour (colour);

    // One call sends the colour three times. All three have to be read here, or the first case
    // below would find a leftover colour message instead of its own.
    for (int i = 0; i < 3; ++i)
    {
        const auto led = this->board.read();
        EXPECT_EQ (led.getAddress(), "/glove/led");
        ASSERT_EQ (led.getNumArguments(), 3);
        EXPECT_EQ (led.getArgument (1).getInt32(), 20);
    }

    struct Case
    {
        std::function<void()> send;
        const char* address;
        float parameter;
    };

    // Out-of-range parameters are replaced before sending: a flash of 0.05 becomes 0.1 and one of
    // 20 becomes 10, while a blink of 0 and a ramp of -1 become 1. The blink of 2.5 goes through
    // unchanged.
    const Case cases[] = {
        { [&] { board.flashLed (colour, 0.05f); }, "/glove/led/flash", 0.1f },
        { [&] { board.flashLed (colour, 20.0f); }, "/glove/led/flash", 10.0f },
        { [&] { board.blinkLed (colour, 0.0f); }, "/glove/led/blink", 1.0f },
        { [&] { board.blinkLed (colour, 2.5f); }, "/glove/led/blink", 2.5f },
        { [&] { board.setLedColourWithRamp (colour, -1.0f); }, "/glove/led/ramp", 1.0f },
    };

    for (auto& c : cases)
    {
        c.send();
        const auto m = this->board.read();
        EXPECT_EQ (m.getAddress(), c.address);
        ASSERT_EQ (m.getNumArguments(), 4);
        // The first three arguments are the colour, so the parameter is the fourth.
        EXPECT_FLOAT_EQ (m.getArgument (3).getFloat32(), c.parameter);
    }

    board.setHapticEffect (14);
    const auto haptic = this->board.read();
    EXPECT_EQ (haptic.getAddress(), "/glove/haptic/id");
    EXPECT_EQ (haptic.getArgument (0).getInt32(), 14);
}

TEST_F (DuverConnectionTest, HandShakeTellsTheGloveTheLocalAddressAndItsPort)
{
    FakeNetworkInterfaces machine;
    machine.add ("lo", "127.0.0.1");
    // A second adapter on another network: the address told to the glove must be that of the
    // adapter sharing its network, 127.0.0.1.
    machine.add ("eth0", "10.1.1.1");
    settings.firstReceivePort = receivePort - 1; // the glove is 127.0.0.1: first port + 1

    Duver duver (Clock::system(), settings, waitingFor (Timeouts {}.attemptMs, machineWith (machine)));
    // connect() waits for the board's answers, so it runs beside the test, which plays the board.
    auto connected = std::async (std::launch::async, [&] { return duver.connect(); });

    const auto ip = board.read();
    EXPECT_EQ (ip.getAddress(), "/wifi/send/ip");
    EXPECT_EQ (ip.getArgument (0).getString(), "127.0.0.1");
    // Sending the command back serves as its acknowledgement, since only the address has to match.
    board.answer (ip, receivePort);

    const auto port = board.read();
    EXPECT_EQ (port.getAddress(), "/wifi/send/port");
    EXPECT_EQ (port.getArgument (0).getInt32(), receivePort);
    board.answer (port, receivePort);

    EXPECT_TRUE (connected.get());
    EXPECT_EQ (duver.getSettings().receivePort, receivePort);
}

TEST_F (DuverConnectionTest, HandShakeWithoutAnAdapterOnTheGlovesNetworkFailsWithTheReason)
{
    FakeNetworkInterfaces machine;
    machine.add ("eth0", "10.0.0.7");
    // The only adapter is on 10.0.0.x and the glove on 192.168.1.x, so there is no local address
    // the glove could be told.
    settings.ipAddress = juce::IPAddress ("192.168.1.23");
    settings.sendPort = 9000;

    RecordingBoardListener listener;
    Duver duver (Clock::system(), settings, waitingFor (Timeouts {}.attemptMs, machineWith (machine)));
    duver.addListener (&listener);
    EXPECT_FALSE (duver.connect());

    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE (listener.states.empty());
    EXPECT_EQ (listener.states.back().first, Duver::ConnectionState::Disconnected);
    // The port in the text is not the free one from SetUp but the first port plus the last number
    // of the glove's address: 8000 + 23 = 8023.
    EXPECT_EQ (listener.states.back().second,
               "Connection error: Failed to establish a unique connection to: Ondo Glove (Right)\n192.168.1.23\n9000\n"
               "8023\nCheck your Wifi setup");
}

TEST_F (DuverConnectionTest, HandShakeGivesUpAfterFivePassesWithApplyBetweenThem)
{
    FakeNetworkInterfaces machine;
    machine.add ("lo", "127.0.0.1");
    settings.firstReceivePort = receivePort - 1;

    auto copy = settings;
    // Nobody answers, so each 20 ms attempt runs out. The messages wait at the peer and are read
    // only after the call has returned.
    EXPECT_FALSE (Duver::configureSendAddress (copy, waitingFor (20, machineWith (machine))));

    std::vector<std::string> sent;

    // An empty message means that nothing came for 300 ms, which ends the collecting.
    for (auto m = board.read (300); ! m.isEmpty(); m = board.read (300))
        sent.push_back (m.getAddress());

    std::vector<std::string> expected;

    for (int pass = 0; pass < 5; ++pass)
    {
        // The apply goes between passes, not after the last: five passes of two messages and four
        // applies make 14. Address and port appear once per pass, so the passes themselves are the
        // retries.
        if (pass > 0)
            expected.push_back ("/apply");

        expected.push_back ("/wifi/send/ip");
        expected.push_back ("/wifi/send/port");
    }

    EXPECT_EQ (sent, expected);
}
