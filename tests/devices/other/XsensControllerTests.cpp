/*
 * Tests the suit device end to end: a simulated streamer on the loopback address plays the
 * streaming software, and the suit binds a real UDP port, asks for data and turns packets into
 * input events. In the usual path connect() opens the base port and sends a handshake, the reply
 * names an offset that moves the listening port, and packets sent there come back out through
 * popEvent(). Arrival is awaited by running the message loop, while time-outs are reached with
 * advance(). Quaternion helpers work out the expected angles and positions independently, from the
 * components as rounded for sending. A few tests skip the network and hand decoded records
 * straight to processPacket().
 */
#include "devices/other/BodyTrackingIDs.h"
#include "devices/other/XsensController.h"
#include "devices/other/XsensPacket.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/SimulatedSuitStreamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace
{
/**
    A base port with the ports the suit uses above it free just now, so that parallel runs do not meet on 9999.
    It is drawn below the system's range for port 0, where another test's socket bound to any free port could
    otherwise take it between this look and the suit's own bind.
*/
int findFreeBasePort()
{
    auto& random = juce::Random::getSystemRandom();

    for (int attempt = 0; attempt < 200; ++attempt)
    {
        // The base lies between 20000 and 31999, so the highest port the suit can be sent to is
        // 31999 + 255 = 32254.
        const auto base = 20000 + random.nextInt (12000);
        bool allFree = true;

        for (int k : { 0, 1, 3, 5, 7, 255 })
        {
            juce::DatagramSocket probe (false);
            // With reuse allowed, the bind could succeed beside a socket that already holds the
            // port and the look would prove nothing. The probe closes at the end of each round,
            // leaving the port free for the suit.
            probe.setEnablePortReuse (false);

            if (! probe.bindToPort (base + k, "127.0.0.1"))
            {
                allFree = false;
                break;
            }
        }

        if (allFree)
            return base;
    }

    // After 200 draws without success a fixed base is returned unprobed, so a caller gets a port
    // number in either case.
    return 29999;
}

/** A rotation as the suit's formulas take it, w last, in single precision. */
struct Turn
{
    // The defaults are the identity, so a Turn written as {} leaves its segment unturned.
    float x = 0, y = 0, z = 0, w = 1;
};

/** A turn by the angle about the axis (a unit vector). */
Turn about (float ax, float ay, float az, float degrees)
{
    // A quaternion holds the sine and cosine of half the angle, hence 360 rather than 180. For 180
    // degrees half is π/2, which about y gives (0, 1, 0, 0) up to rounding.
    const auto half = degrees * juce::MathConstants<float>::pi / 360.0f;
    const auto s = std::sin (half);
    return { ax * s, ay * s, az * s, std::cos (half) };
}

// The quaternion product. The order matters: used in turned(), times (a, b) applies b first and
// then a. A segment's turn is therefore parent times local, and times (conjugate (parent),
// segment) gives the local turn back.
Turn times (Turn a, Turn b)
{
    return { a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
             a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z };
}

// For a unit quaternion this is the inverse. Nothing is divided by the length, so a turn whose
// components were rounded for sending is undone only as nearly as its length is 1.
Turn conjugate (Turn q) { return { -q.x, -q.y, -q.z, q.w }; }

/** The second angle of the suit's Euler conversion, the turn about y, in degrees. */
float turnAboutY (Turn q)
{
    constexpr float degreesPerRadian = 57.295776f;
    // t reaches ±0.5 where the middle angle of the conversion is a quarter turn. At (0.5, 0.5,
    // 0.5, 0.5) t is 0.25 + 0.25 = 0.5, and the general formula below would take atan2 (0, 0) = 0.
    // The branch gives 2 · atan2 (0.5, 0.5) = 90 degrees instead. The comparison is exact, so a
    // turn merely close to this one takes the general formula.
    const auto t = q.x * q.y + q.z * q.w;

    if (t == 0.5f)
        return 2.0f * std::atan2 (q.x, q.w) * degreesPerRadian;

    if (t == -0.5f)
        return -2.0f * std::atan2 (q.x, q.w) * degreesPerRadian;

    // For a plain turn about y by 30 degrees, x and z are 0 and this becomes atan2 (sin 30°, cos
    // 30°), the angle itself.
    return std::atan2 (2.0f * q.y * q.w - 2.0f * q.x * q.z, 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z) *
           degreesPerRadian;
}

/** The x, y, z of q · (v, 0) · conjugate (q). */
SuitStreamerPacket::Position turned (Turn q, SuitStreamerPacket::Position v)
{
    // The 0 for w must be written out: left off, it would default to 1 and the vector would no
    // longer be a pure one.
    const auto r = times (times (q, { v.x, v.y, v.z, 0.0f }), conjugate (q));
    return { r.x, r.y, r.z };
}

/** The rotation the program receives: each component rounded to half precision on the way. */
Turn received (SuitStreamerPacket::Rotation r)
{
    using SuitStreamerPacket::asSent;
    // Expected values must start from these rounded components. Between 0.5 and 1 a half is off by
    // up to 2^-12, about 0.00024, which is far more than the 2.0e-5 the comparisons allow.
    return { asSent (r.x), asSent (r.y), asSent (r.z), asSent (r.w) };
}

/** The records the program reads from the streamer's packet of these segments. */
XsensPacket::Records decoded (const SimulatedSuitStreamer::Records& segments)
{
    XsensPacket::Records records;
    // The packet is a temporary that lives until the end of this statement, so its data pointer
    // must not be used after it. Going through real packet bytes gives the records the same
    // rounding as those sent over the network.
    XsensPacket::readRecords (SimulatedSuitStreamer::makePacket (segments).data(), records);
    return records;
}

// Gives each test its own streamer and a suit on a freshly drawn base port, with the handshake
// aimed at the streamer instead of being broadcast. The suit is created but not connected; a test
// calls connect() or connectWithReply() itself.
class XsensControllerTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The engine comes first, since the suit is created from its devices.
        EngineTest::SetUp();
        basePort = findFreeBasePort();
        XsensController::Network network;
        network.handshakeTarget = { 0x7F000001u, (std::uint16_t) streamer.getHandshakePort() };
        network.basePort = basePort;
        suit = XsensController::create (engine->devices(), juce::ValueTree (IDs::DEVICE), network);
    }

    void TearDown() override
    {
        // The suit is let go while the engine whose devices it was created with still exists.
        suit.reset();
        settle();
        EngineTest::TearDown();
    }

    // The tests meet three values: 0 is disconnected, 1 connected and 3 an attempt still waiting
    // for its reply.
    int state() { return (int) suit->getConnectionStateValue().getValue(); }

    /** Connects and answers the handshake with k; the suit then listens on base + k. */
    void connectWithReply (int k)
    {
        suit->connect();
        // A failed ASSERT leaves only this helper, not the test that called it, so the test's
        // later checks still run and may fail as a consequence.
        ASSERT_EQ (streamer.waitForHandshake(), basePort);
        streamer.sendReply (k);
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return suit->getListeningPort() == basePort + k; }));
    }

    /** Sends a packet to the listening port and takes the latest value of every input it set. */
    std::map<int, float> sendPacket (const SimulatedSuitStreamer::Records& records, size_t inputsSet = 73)
    {
        // The default of 73 is 23 recorded segments × 3 axes + 4 features. A test that expects
        // postures as well must pass a larger number, or the wait may end before their events are
        // taken.
        return sendBytes (SimulatedSuitStreamer::makePacket (records), inputsSet);
    }

    /** 69 positions and 4 features are set by every packet, postures only when recognised. */
    std::map<int, float> sendBytes (const std::vector<std::uint8_t>& bytes, size_t inputsSet = 73)
    {
        // Keyed by input index, so a repeated event replaces the earlier value and the size counts
        // distinct inputs. Events still queued from an earlier packet are drained into the same
        // map.
        std::map<int, float> values;
        streamer.sendTo (suit->getListeningPort(), bytes);
        const auto counted = [&]
        {
            DeviceInputEvent event;

            while (suit->popEvent (event))
                values[event.inputIndex] = event.value;

            return values.size() >= inputsSet;
        };
        // ASSERT cannot be used in a function that returns a value. If the wait runs out, the
        // failure is recorded and the inputs seen so far are returned.
        EXPECT_TRUE (testing_support::runMessageLoopUntil (counted));
        return values;
    }

    float valueOf (const std::map<int, float>& values, const juce::Identifier& input)
    {
        const auto it = values.find (suit->getIndexOfInput (input));
        // An input without an event reads as -1000, far from the values expected here, so a
        // missing event fails a comparison rather than passing as 0.
        return it == values.end() ? -1000.0f : it->second;
    }

    // Being a member, the streamer exists before SetUp() runs, which needs its handshake port.
    SimulatedSuitStreamer streamer;
    int basePort = 0;
    std::shared_ptr<XsensController> suit;
};
} // namespace

// The 94 inputs are 2 × 9 postures, then 24 segments × 3 axes, then 4 features. Positions start at
// 18, so Head, segment 10, begins at 18 + 30 = 48, and the z of the Jaw, segment 23, is 18 + 69 +
// 2 = 89. The features take 90 to 93.
TEST_F (XsensControllerTest, HasItsNinetyFourInputsInFourGroups)
{
    ASSERT_EQ (suit->getNumInputs(), 94);
    EXPECT_EQ (suit->getNumInputGroups(), 4);
    EXPECT_EQ (suit->getInput (0)->getName(), "Jesus");
    EXPECT_EQ (suit->getInput (0)->getIdentifier().toString(), "LowerBodyPosture1");
    EXPECT_EQ (suit->getInput (12)->getName(), "The Thinker");
    EXPECT_EQ (suit->getInput (18)->getIdentifier().toString(), "HipsXPostion");
    EXPECT_EQ (suit->getInput (18 + 30)->getIdentifier().toString(), "HeadXPostion");
    EXPECT_EQ (suit->getInput (89)->getIdentifier().toString(), "JawZPostion");
    EXPECT_EQ (suit->getInput (93)->getName(), "Right Hand Angle");
    EXPECT_EQ (suit->getTree()[IDs::UserDeviceName].toString(), "Xsens");
}

TEST_F (XsensControllerTest, ReplyMovesTheListeningPortAndConnects)
{
    EXPECT_EQ (state(), 0);
    suit->connect();
    EXPECT_EQ (state(), 3);
    EXPECT_EQ (suit->getListeningPort(), basePort);

    ASSERT_EQ (streamer.waitForHandshake(), basePort);
    streamer.sendReply (3);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return suit->getListeningPort() == basePort + 3; }));
    EXPECT_EQ (state(), 1);

    // The connect timer stopped with the reply: while packets come, the suit stays connected well past it.
    for (int i = 0; i < 4; ++i)
    {
        // A packet in each round keeps the stream from counting as silent. Without it a
        // disconnection could come from the silence rather than from a connect timer left running.
        // Four half time-outs add up to two whole ones.
        sendPacket (SimulatedSuitStreamer::restingRecords());
        advance (XsensController::connectTimeoutMs / 2);
        EXPECT_EQ (state(), 1);
    }

    // Connecting again starts over on the base port.
    suit->connect();
    EXPECT_EQ (state(), 3);
    EXPECT_EQ (suit->getListeningPort(), basePort);
}

TEST_F (XsensControllerTest, WithoutReplyTheAttemptTimesOutAfterThreeSeconds)
{
    suit->connect();
    // One millisecond short of the limit and then exactly on it, so a time-out that comes early
    // fails as surely as one that comes late.
    advance (2999);
    EXPECT_EQ (state(), 3);
    advance (1);
    EXPECT_EQ (state(), 0);

    // The socket stays open: data still arrives.
    EXPECT_EQ (suit->getListeningPort(), basePort);

    // The reason is said, and the streaming software is asked again.
    EXPECT_TRUE (suit->getConnectionProblem().contains ("does not answer")) << suit->getConnectionProblem();
    // Two handshakes are expected: the one connect() sent and one from a further attempt after the
    // time-out.
    ASSERT_EQ (streamer.waitForHandshake(), basePort);
    EXPECT_EQ (streamer.waitForHandshake(), basePort);
}

TEST_F (XsensControllerTest, AReplyNamingAPortAnotherProgramHoldsEndsTheAttemptAndKeepsListening)
{
    juce::DatagramSocket other (false);
    // Without reuse, and bound before the reply is sent, this socket makes the suit's bind to base
    // + 5 fail.
    other.setEnablePortReuse (false);
    ASSERT_TRUE (other.bindToPort (basePort + 5));

    suit->connect();
    ASSERT_EQ (streamer.waitForHandshake(), basePort);
    // The capture starts before the reply so that it holds the message about the port. googletest
    // allows one stderr capture at a time, so it is collected before the next one begins.
    testing::internal::CaptureStderr();
    streamer.sendReply (5);
    // The clock is not advanced here, so state 0 has to come from the failed bind itself.
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return state() == 0; })) << "no time-out is waited for";
    const auto said = testing::internal::GetCapturedStderr();

    EXPECT_NE (said.find (std::to_string (basePort + 5)), std::string::npos) << said;
    EXPECT_EQ (suit->getListeningPort(), basePort) << "the base port is kept";

    // A base port that cannot be had ends the attempt at once.
    suit.reset();
    // The first suit must have given up the base port before the socket below can take it.
    settle();
    juce::DatagramSocket base (false);
    base.setEnablePortReuse (false);
    ASSERT_TRUE (base.bindToPort (basePort));
    XsensController::Network network;
    network.handshakeTarget = { 0x7F000001u, (std::uint16_t) streamer.getHandshakePort() };
    network.basePort = basePort;
    suit = XsensController::create (engine->devices(), juce::ValueTree (IDs::DEVICE), network);
    testing::internal::CaptureStderr();
    suit->connect();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ (state(), 0);
    // A listening port of -1 means that no socket is open, unlike the case above, where the base
    // port was kept.
    EXPECT_EQ (suit->getListeningPort(), -1);
}

TEST_F (XsensControllerTest, AStreamThatStopsShowsTheSuitDisconnectedAndAsksTheStreamerAgainUntilItAnswers)
{
    connectWithReply (1);
    sendPacket (SimulatedSuitStreamer::restingRecords());
    // Silence of exactly the limit still counts as connected; the change is expected within one
    // further retry interval.
    advance (XsensController::silenceLimitMs);
    EXPECT_EQ (state(), 1) << "not silent for long enough yet";

    advance (XsensController::retryIntervalMs);
    EXPECT_EQ (state(), 0) << "connected shown while nothing arrives";
    const auto problem = suit->getConnectionProblem();
    EXPECT_TRUE (problem.contains ("streaming software")) << problem;
    // The suit was listening on base + 1, yet the new request is again checked against the base
    // port: asking again starts over as connect() does.
    EXPECT_EQ (streamer.waitForHandshake(), basePort) << "the streaming software is asked again at once";

    // Not answering, it is asked again after each time-out, still shown disconnected.
    advance (XsensController::connectTimeoutMs);
    EXPECT_EQ (streamer.waitForHandshake(), basePort);
    EXPECT_EQ (state(), 0);

    // Started again, it answers: connected, and the reason is gone.
    streamer.sendReply (1);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return state() == 1; }));
    // The reply is honoured in a retry just as in the first attempt, so the offset 1 moves the
    // port once more.
    EXPECT_EQ (suit->getListeningPort(), basePort + 1);
    EXPECT_TRUE (suit->getConnectionProblem().isEmpty()) << suit->getConnectionProblem();
    sendPacket (SimulatedSuitStreamer::restingRecords());
}

TEST_F (XsensControllerTest, AListeningPortHeldElsewhereIsNamedAndTakenAsSoonAsItIsFree)
{
    // Held by pointer so that the port can be released in the middle of the test.
    auto holder = std::make_unique<juce::DatagramSocket> (false);
    holder->setEnablePortReuse (false);
    ASSERT_TRUE (holder->bindToPort (basePort));

    testing::internal::CaptureStderr();
    suit->connect();
    // Several retries have to fail in a row without the suit giving up or losing the reason it
    // reports.
    advance (4 * XsensController::retryIntervalMs);
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_EQ (state(), 0);
    EXPECT_EQ (suit->getListeningPort(), -1);
    const auto problem = suit->getConnectionProblem();
    EXPECT_TRUE (problem.contains ("UDP port " + juce::String (basePort)) && problem.contains ("in use")) << problem;

    holder.reset();
    // No second connect() is made: the retry alone must open the port and send the handshake.
    advance (XsensController::retryIntervalMs);
    EXPECT_EQ (suit->getListeningPort(), basePort) << "the port is taken at the next try once free";
    EXPECT_EQ (streamer.waitForHandshake(), basePort) << "and the streaming software asked";
    EXPECT_TRUE (suit->getConnectionProblem().isEmpty()) << suit->getConnectionProblem();

    streamer.sendReply (2);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return state() == 1; }));
}

// The offset travels in a single byte of the reply, so 255 is the furthest the port can move.
// findFreeBasePort() probes that port too.
TEST_F (XsensControllerTest, HighestPortOffsetMovesToBasePlus255)
{
    connectWithReply (255);
    EXPECT_EQ (suit->getListeningPort(), basePort + 255);
}

TEST_F (XsensControllerTest, SevenByteReplyIsIgnoredAndEightByteOneTaken)
{
    suit->connect();
    ASSERT_EQ (streamer.waitForHandshake(), basePort);
    // Seven bytes already include the offset byte, so the reply is refused for its length and not
    // for lack of a port.
    streamer.sendReply (5, 7);

    // The packet that follows is processed after the short reply: by then a taken reply would be queued.
    sendPacket (SimulatedSuitStreamer::restingRecords());
    // Runs whatever is queued for the message thread. Without this the checks below could pass
    // simply because a wrongly accepted reply had not been handled yet.
    testing_support::pumpMessages();
    EXPECT_EQ (suit->getListeningPort(), basePort);
    EXPECT_EQ (state(), 3);

    streamer.sendReply (5, 8);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return suit->getListeningPort() == basePort + 5; }));
    EXPECT_EQ (state(), 1);
}

TEST_F (XsensControllerTest, ReplyQueuedBeforeANewAttemptStillMovesThePort)
{
    suit->connect();
    ASSERT_EQ (streamer.waitForHandshake(), basePort);
    streamer.sendReply (2);
    streamer.sendTo (basePort, SimulatedSuitStreamer::makePacket (SimulatedSuitStreamer::restingRecords()));

    // The packet's events show the reply before it has been read; no message has run yet.
    for (int i = 0; i < 500 && suit->getNumQueuedEvents() < 73; ++i)
        juce::Thread::sleep (10);

    // Sleeping, unlike the waits in the other tests, leaves the message loop idle. The reply is
    // thus still queued when connect() is called again, which is the order this test needs.
    ASSERT_GE (suit->getNumQueuedEvents(), 73);
    suit->connect();
    EXPECT_EQ (state(), 3);

    // Only now is the queued reply handled: it belongs to the first attempt but completes the
    // second, taking the state from 3 to 1.
    testing_support::pumpMessages();
    EXPECT_EQ (suit->getListeningPort(), basePort + 2);
    EXPECT_EQ (state(), 1);
}

TEST_F (XsensControllerTest, AReplyFromAnotherPortOfTheAskedAddressConnectsButOneFromAnotherAddressDoesNot)
{
    suit->connect();
    ASSERT_EQ (streamer.waitForHandshake(), basePort);

    // Another machine (another loopback address) cannot move the port of a suit that asked 127.0.0.1.
    juce::DatagramSocket stranger;
    // Port 0 lets the system choose any free port; only the sender's address matters here.
    ASSERT_TRUE (stranger.bindToPort (0, "127.0.0.2"));
    // A well-formed reply of eight bytes with the offset 7 in its seventh byte, so the sender is
    // the only ground for refusing it.
    const std::uint8_t reply[] = { 'r', 'e', 'p', 'l', 'y', 0, 7, 0 };
    ASSERT_EQ (stranger.write ("127.0.0.1", basePort, reply, (int) sizeof (reply)), (int) sizeof (reply));
    sendPacket (SimulatedSuitStreamer::restingRecords());
    testing_support::pumpMessages();

    // The count shows that the reply did arrive and was turned away; an unchanged port alone would
    // also fit a lost datagram.
    EXPECT_EQ (suit->getNumRejectedReplies(), 1);
    EXPECT_EQ (suit->getListeningPort(), basePort);
    EXPECT_EQ (state(), 3);

    // The streaming software answers from a port other than the one it was asked on: the suit connects.
    streamer.answerFromAnotherPort();
    // If both ports were the same, the rest of the test would prove nothing about replies from
    // another port.
    ASSERT_NE (streamer.getSendingPort(), streamer.getHandshakePort());
    streamer.sendReply (7);
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return suit->getListeningPort() == basePort + 7; }));
    EXPECT_EQ (state(), 1);
    EXPECT_EQ (suit->getNumRejectedReplies(), 1);
}

TEST_F (XsensControllerTest, RestingPacketGivesZerosWithTheHeadBelowTheNeck)
{
    connectWithReply (1);

    // A data packet whose header happens to read "reply" is data all the same.
    auto bytes = SimulatedSuitStreamer::makePacket (SimulatedSuitStreamer::restingRecords());
    // Seven bytes laid over the header carry the offset 7. Taken for a reply, the packet would
    // move the port from base + 1 to base + 7.
    std::memcpy (bytes.data(), "reply\0\7", 7);
    const auto values = sendBytes (bytes);
    testing_support::pumpMessages();
    EXPECT_EQ (suit->getListeningPort(), basePort + 1);

    for (int s = 0; s < 23; ++s)
        for (int axis = 0; axis < 3; ++axis)
        {
            // Segment 10 is the Head, which has its y placed 0.1 below the neck before the neck's
            // turn is undone. At rest that leaves -0.1.
            const auto expected = s == 10 && axis == 1 ? -0.1f : 0.0f;
            EXPECT_FLOAT_EQ (valueOf (values, XsensController::positionInput (s, axis)), expected)
                << XsensController::getSegmentName (s) << " " << axis;
        }

    // With no turn the head angle is (0 + 10) / 90 and a hand angle (90 - 0) / 180 = 0.5.
    EXPECT_FLOAT_EQ (valueOf (values, IDs::HeadAngle), 10.0f / 90.0f);
    EXPECT_FLOAT_EQ (valueOf (values, IDs::LeftHandAngle), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (values, IDs::RightHandAngle), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (values, IDs::HandsDistance), 0.0f);

    // The Jaw has inputs but no record: nothing is ever queued for them.
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_EQ (values.count (suit->getIndexOfInput (XsensController::positionInput (23, axis))), 0u);

    EXPECT_EQ (suit->getPacketStream()->getName(), "Packet Rate");
}

TEST_F (XsensControllerTest, HipsTurnedHalfwayAboutYMirrorXAndZ)
{
    connectWithReply (1);
    auto records = SimulatedSuitStreamer::restingRecords();
    // The components 0 and 1 are exact in half precision, so the results can be compared without
    // the wider tolerance of the next test.
    records[0].rotation = { 0, 1, 0, 0 };
    records[17].position = { 1.5f, 2.5f, 3.5f }; // left hand
    records[18].position = { 0.0f, 2.0f, 3.0f }; // right hand

    const auto values = sendPacket (records);
    // The left hand lies 0.5 from the hips on each axis. Undoing the half turn negates x and z,
    // and y is negated separately, so all three come out as -0.5.
    EXPECT_FLOAT_EQ (valueOf (values, XsensController::positionInput (17, 0)), -0.5f);
    EXPECT_FLOAT_EQ (valueOf (values, XsensController::positionInput (17, 1)), -0.5f);
    EXPECT_FLOAT_EQ (valueOf (values, XsensController::positionInput (17, 2)), -0.5f);
    EXPECT_FLOAT_EQ (valueOf (values, XsensController::positionInput (18, 0)), 1.0f);
    // The distance is the right hand's x minus the left hand's, with its sign kept: 1.0 + 0.5 =
    // 1.5.
    EXPECT_FLOAT_EQ (valueOf (values, IDs::HandsDistance), 1.0f - -0.5f);
}

TEST_F (XsensControllerTest, HeadAndHandAnglesAndPositionsFollowTheTurnsOfTheSegments)
{
    connectWithReply (1);

    // Segments: 0 Hips, 9 Neck, 15 and 16 the lower arms, 17 and 18 the hands.
    struct Case
    {
        const char* what;
        Turn hips, neck, leftLowerArm, rightLowerArm, leftHand, rightHand;
    };

    const auto hipsTurned = about (0, 1, 0, 30);
    // Neck and hands are built as parent times local, so the expected angles can be followed by
    // hand. In the first case the head angle is (40 + 10) / 90, about 0.556. In the second the
    // wrists turn by 35 and -60 degrees, giving 55 / 180 and 150 / 180. In the third the left hand
    // turns by 90 degrees, giving 0.
    const Case cases[] = {
        { "hips turned, neck bowed and turned",
          hipsTurned,
          times (hipsTurned, times (about (1, 0, 0, 25), about (0, 1, 0, -40))),
          {},
          {},
          {},
          {} },
        { "hands bent at the wrists", about (0, 0, 1, -15), about (0, 0, 1, -15), about (0, 0, 1, 40),
          about (1, 0, 0, -20), times (about (0, 0, 1, 40), about (0, 1, 0, 35)),
          times (about (1, 0, 0, -20), about (0, 1, 0, -60)) },
        // Here t = xy + zw is exactly 0.5 for the left hand: the conversion's singular branch.
        { "left hand at the singular turn", {}, {}, {}, {}, { 0.5f, 0.5f, 0.5f, 0.5f }, about (0, 1, 0, 80) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto segments = SimulatedSuitStreamer::restingRecords();
        const std::pair<int, Turn> turns[] = { { 0, c.hips },           { 9, c.neck },      { 15, c.leftLowerArm },
                                               { 16, c.rightLowerArm }, { 17, c.leftHand }, { 18, c.rightHand } };

        for (const auto& [segment, turn] : turns)
            segments[(size_t) segment].rotation = { turn.x, turn.y, turn.z, turn.w };

        // The position lambda below subtracts these same coordinates as literals, so the two must
        // be changed together.
        segments[0].position = { 1.0f, 2.0f, 3.0f };
        segments[9].position = { 1.1f, 2.6f, 2.9f };
        segments[17].position = { 0.5f, 1.8f, 3.2f };
        segments[18].position = { 1.6f, 1.7f, 2.7f };
        const auto values = sendPacket (segments);

        // What the program should make of them, from the formulas.
        Turn q[19];

        // Only the six segments given turns are filled in; the other entries of q stay the
        // identity and are not read.
        for (const auto& [segment, turn] : turns)
            q[segment] = received (segments[(size_t) segment].rotation);

        const auto position = [&] (int segment)
        {
            const auto& p = segments[(size_t) segment].position;
            // The order counts: first the offset from the hips, then the hips' turn undone, and
            // only then y negated. Negating y before the turn would give another point whenever
            // the hips tilt.
            auto v = turned (conjugate (q[0]), { p.x - 1.0f, p.y - 2.0f, p.z - 3.0f });
            v.y = -v.y;
            return v;
        };

        const auto neck = position (9);
        const auto neckTurn = times (conjugate (q[0]), q[9]);
        // The head has no position of its own in this formula: it is the neck's point lowered by
        // 0.1 and seen from the neck's turn.
        const auto head = turned (conjugate (neckTurn), { neck.x, neck.y - 0.1f, neck.z });
        const std::pair<int, SuitStreamerPacket::Position> positions[] = {
            { 9, neck }, { 10, head }, { 17, position (17) }, { 18, position (18) }
        };

        for (const auto& [segment, p] : positions)
        {
            const float expected[] = { p.x, p.y, p.z };

            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR (valueOf (values, XsensController::positionInput (segment, axis)), expected[axis], 2.0e-5f)
                    << XsensController::getSegmentName (segment) << " " << axis;
        }

        const auto wristLeft = times (conjugate (q[15]), q[17]), wristRight = times (conjugate (q[16]), q[18]);
        // The head angle uses the inverse of the neck's turn, so a neck turned by -40 degrees
        // counts as +40. The wrist turns below are taken as they are.
        EXPECT_NEAR (valueOf (values, IDs::HeadAngle), (turnAboutY (conjugate (neckTurn)) + 10.0f) / 90.0f, 2.0e-5f);
        EXPECT_NEAR (valueOf (values, IDs::LeftHandAngle), (90.0f - turnAboutY (wristLeft)) / 180.0f, 2.0e-5f);
        EXPECT_NEAR (valueOf (values, IDs::RightHandAngle), (90.0f - turnAboutY (wristRight)) / 180.0f, 2.0e-5f);
        EXPECT_NEAR (valueOf (values, IDs::HandsDistance), position (18).x - position (17).x, 2.0e-5f);
    }
}

TEST_F (XsensControllerTest, PostureNamesRenameTheirInputsAndStayWithTheirHalf)
{
    auto tree = suit->getTree();
    tree.setProperty (BodyTrackingIDs::upperBodyPostureName (2), "Crouch", nullptr);
    EXPECT_EQ (suit->getInput (suit->getIndexOfInput (BodyTrackingIDs::upperBodyPosture (2)))->getName(), "Crouch");
    // Both halves have a posture 2, so this would show a name written to the wrong half.
    EXPECT_EQ (suit->getInput (suit->getIndexOfInput (BodyTrackingIDs::lowerBodyPosture (2)))->getName(),
               "Saturday Night Fever");

    EXPECT_EQ (suit->getPostureNameValue (suit->getUpperBodyClassifier(), 2).toString(), "Crouch");
    EXPECT_EQ (suit->getPostureNameValue (suit->getLowerBodyClassifier(), 2).toString(), "Saturday Night Fever");
    // Posture indices run from 0 to 8; 9 is past the end and yields an empty name.
    EXPECT_TRUE (suit->getPostureNameValue (suit->getLowerBodyClassifier(), 9).toString().isEmpty());

    suit->storeTrainingSet (suit->getUpperBodyClassifier(), "abc");
    EXPECT_EQ (tree[IDs::UpperBodyPostureTrainingSet].toString(), "abc");
    EXPECT_TRUE (tree[IDs::LowerBodyPostureTrainingSet].toString().isEmpty());
}

TEST_F (XsensControllerTest, PostureClassTenSetsAllNineInputsOfItsHalfToZero)
{
    connectWithReply (1);
    auto& lower = suit->getLowerBodyClassifier();

    // Two postures: the resting pose is class 10, a pose with the legs spread class 0.
    juce::Array<float> spread;

    // Every third feature, starting with the first, is 1.0 and the rest 0.5, which sets this pose
    // apart from the other class.
    for (int i = 0; i < lower.getNumFeatures(); ++i)
        spread.add (i % 3 == 0 ? 1.0f : 0.5f);

    for (int i = 0; i < 5; ++i)
    {
        lower.setFeatures (juce::Array<float>());
        lower.addExampleOfPosture (10);
        lower.setFeatures (spread);
        lower.addExampleOfPosture (0);
    }

    lower.train();
    ASSERT_TRUE (lower.isTrained());

    // Two frames in a row must agree before the posture changes.
    sendPacket (SimulatedSuitStreamer::restingRecords());
    // Waits for 73 + 9 = 82 distinct inputs, so the nine posture events must have been queued.
    const auto values = sendPacket (SimulatedSuitStreamer::restingRecords(), 73 + XsensController::numPostures);

    // Class 10 names none of the nine postures, 0 to 8, so each input gets an explicit 0. An input
    // left unset would read as -1000 and fail.
    for (int k = 0; k < XsensController::numPostures; ++k)
        EXPECT_EQ (valueOf (values, BodyTrackingIDs::lowerBodyPosture (k)), 0.0f) << k;

    // The untrained upper half sets nothing.
    EXPECT_EQ (values.count (suit->getIndexOfInput (BodyTrackingIDs::upperBodyPosture (0))), 0u);
}

TEST_F (XsensControllerTest, DeviceMadeByTheFactoryStopsItsReceiverWhenDestroyed)
{
    XsensController::registerKind (engine->devices());
    suit->connect();
    ASSERT_EQ (streamer.waitForHandshake(), basePort);

    // Destroyed while receiving: the thread ends first, and the port is free again.
    suit.reset();
    // There is no settle() after the reset, so destroying the suit must itself have closed the
    // socket. With reuse off, the bind fails if anything still holds the port.
    juce::DatagramSocket again (false);
    again.setEnablePortReuse (false);
    EXPECT_TRUE (again.bindToPort (basePort));
}

TEST_F (XsensControllerTest, DecodingAPacketAllocatesNothing)
{
    auto segments = SimulatedSuitStreamer::restingRecords();
    segments[17].position = { 0.5f, 1.0f, 2.0f };
    const auto records = decoded (segments);
    // One uncounted run first, so that anything set up on the first packet is not charged to the
    // steady state measured below.
    suit->processPacket (records);

    const testing_support::ScopedAllocationCounter counter;

    // The events are not popped between packets, so the count also covers queueing while nobody
    // reads.
    for (int i = 0; i < 100; ++i)
        suit->processPacket (records);

    EXPECT_EQ (counter.getNumAllocations(), 0u);
}

TEST_F (XsensControllerTest, PacketHoldingValuesThatAreNoNumbersSetsNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const auto resting = SimulatedSuitStreamer::restingRecords();

    struct Case
    {
        const char* what;
        int segment;
        SuitStreamerPacket::Rotation rotation;
        SuitStreamerPacket::Position position;
    };

    // One bad component is enough to drop the whole packet, whether it is in the hips, on which
    // the other segments depend, or in a single hand. Rotations pass through half precision and
    // positions through floats, so both ways of arriving are covered.
    const Case cases[] = {
        { "hips rotation infinite", 0, { inf, 0, 0, 1 }, {} },
        { "neck rotation NaN", 9, { 0, 0, nan, 1 }, {} },
        { "hips position NaN", 0, resting[0].rotation, { nan, 0.0f, 0.0f } },
        { "left hand position infinite", 17, resting[17].rotation, { 0.0f, -inf, 0.0f } },
    };

    for (const auto& c : cases)
    {
        auto segments = resting;
        segments[(size_t) c.segment].rotation = c.rotation;
        segments[(size_t) c.segment].position = c.position;
        suit->processPacket (decoded (segments));

        DeviceInputEvent event;
        int queued = 0;

        // Popping to the end also leaves the queue empty for the next case, whose count must start
        // from 0.
        while (suit->popEvent (event))
            ++queued;

        EXPECT_EQ (queued, 0) << c.what;
    }

    // A sound packet after them is taken whole.
    suit->processPacket (decoded (resting));
    DeviceInputEvent event;
    int queued = 0;

    // Only finite values are counted, so a bad value left over from the earlier packets would not
    // help to reach 73.
    while (suit->popEvent (event))
        queued += std::isfinite (event.value) ? 1 : 0;

    EXPECT_GE (queued, 73);
}

TEST (XsensNetwork, ProductListensOnPort9999AndBroadcastsTheHandshakeThere)
{
    const XsensNetwork product;
    EXPECT_EQ (product.basePort, 9999);
    EXPECT_EQ (product.basePort + 255, 10254);
    EXPECT_EQ (product.handshakeTarget.address, 0xFFFFFFFFu);
    EXPECT_EQ (product.handshakeTarget.port, 9999);
}
