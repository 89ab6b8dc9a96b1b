/*
 * Checks how a motion-capture device turns JSON datagrams into input values. A test normally
 * creates the device on a free local port and sends it text through a simulated sender. It then
 * runs the message loop and pops the device's input events until a marker value shows that the
 * text before it has been handled. The sender and the device share one port number, so the port is
 * chosen before either exists. Other tests cover the posture classifier's training set, the
 * receiving time-out, a busy port and renamed inputs.
 */
#include "devices/other/BodyTrackingIDs.h"
#include "devices/other/IMUMocap.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/SimulatedMocapSender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace
{
// Binding to port 0 makes the system choose an unused port. The probe closes when it goes out of
// scope, so the device can bind the same number afterwards.
int findFreePort()
{
    juce::DatagramSocket probe (false);
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

/** The examples of a training set in its text form, each its label and features, read by the set's own layout. */
std::vector<std::pair<int, std::vector<float>>> examplesIn (const juce::String& text)
{
    // JUCE reads its own base64 form here, with the byte count in front of a dot, so a standard
    // base64 decoder would not do in its place.
    juce::MemoryBlock block;
    block.fromBase64Encoding (text);
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    std::size_t at = 0;

    // Little-endian 32-bit fields; past the end, nothing.
    const auto next = [&]
    {
        std::uint32_t value = 0;

        // The bound is checked byte by byte, so a field cut off by the end keeps the bytes that
        // are there: 01 02 at the very end reads as 0x0201, or 513. The position still moves on by
        // four, which lets the loop over the examples see that the data has run out.
        for (int i = 0; i < 4 && at + (std::size_t) i < block.getSize(); ++i)
            value |= (std::uint32_t) bytes[at + (std::size_t) i] << (8 * i);

        at += 4;
        return value;
    };

    // The right side runs first (C++17), so next() has already stepped over the length field when
    // the length is added: a text of 5 bytes at the start leaves the position at 4 + 5 = 9.
    at += next(); // the version text
    // Declarators are evaluated from left to right, so the count is read before the number of
    // features, as they lie in the data.
    const auto count = next(), numFeatures = next();
    std::vector<std::pair<int, std::vector<float>>> examples;

    // The count comes from the data itself; the second condition ends the loop when a short block
    // holds fewer examples than it promises.
    for (std::uint32_t k = 0; k < count && at < block.getSize(); ++k)
    {
        std::vector<float> features;

        for (std::uint32_t f = 0; f < numFeatures; ++f)
        {
            const auto bits = next();
            float value;
            // Copying the bits gives the float they encode without reading an integer through a
            // float pointer, which the aliasing rules forbid.
            std::memcpy (&value, &bits, 4);
            features.push_back (value);
        }

        // The label lies after the features of its example, so it can only be read once they have
        // all been taken.
        const auto label = (int) next();
        examples.emplace_back (label, std::move (features));
    }

    return examples;
}

// Gives a test an engine, a sender and, after createListening() or its own call to create(), a
// device on the same port. The device is not made in SetUp() because the busy-port test has to
// occupy the port first.
class IMUMocapTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        port = findFreePort();
        sender = std::make_unique<SimulatedMocapSender> (port);
    }

    void TearDown() override
    {
        // The device goes while its engine still exists, and the messages it may have left are
        // settled before the base class takes the engine down.
        mocap.reset();
        settle();
        EngineTest::TearDown();
    }

    // Listening begins some time after create() returns, so the message loop runs until the device
    // says so. A failed ASSERT leaves only this helper, not the test that called it.
    void createListening()
    {
        mocap = IMUMocap::create (engine->devices(), juce::ValueTree (IDs::DEVICE), port);
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return mocap->isListening(); }));
    }

    /** Sends the text, then a marker datagram, and gives the latest value of every input set before the marker. */
    std::map<juce::String, float> send (const juce::String& text)
    {
        sender->send (text);
        // The marker relies on datagrams being handled in the order sent, and on hands_distance
        // reaching its input unscaled. A test must not send -7 as a hands distance itself, or
        // send() would stop too early.
        sender->send (R"({"hands_distance": -7})");

        std::map<juce::String, float> values;
        bool marked = false;
        EXPECT_TRUE (testing_support::runMessageLoopUntil (
            [&]
            {
                DeviceInputEvent event;

                // Popping stops at the marker. If the queue runs dry before it, the condition
                // returns false and the message loop runs on, with the values gathered so far kept
                // in the map.
                while (! marked && mocap->popEvent (event))
                {
                    const auto name = mocap->getInput (event.inputIndex)->getIdentifier().toString();

                    // Comparing floats exactly is right here, since -7 has an exact float form.
                    // Any other hands distance is recorded like the rest.
                    if (name == "HandsDistance" && event.value == -7.0f)
                        marked = true;
                    else
                        values[name] = event.value;
                }

                return marked;
            }));
        return values;
    }

    int port = 0;
    std::unique_ptr<SimulatedMocapSender> sender;
    std::shared_ptr<IMUMocap> mocap;
};
} // namespace

TEST_F (IMUMocapTest, HasItsSeventyFiveInputsInSixteenGroups)
{
    createListening();
    ASSERT_EQ (mocap->getNumInputs(), 75);
    EXPECT_EQ (mocap->getNumInputGroups(), 16);
    EXPECT_EQ (mocap->getInputGroupName (3), "Direction Left Hand");
    EXPECT_EQ (mocap->getInput (12)->getIdentifier().toString(), "Left Hand Forwards");

    // Every input has an identifier of its own, the third head-turn region too.
    std::set<juce::String> identifiers;

    // A set drops duplicates, so 75 entries at the end mean that no two inputs share an
    // identifier.
    for (int i = 0; i < mocap->getNumInputs(); ++i)
        identifiers.insert (mocap->getInput (i)->getIdentifier().toString());

    EXPECT_EQ (identifiers.size(), 75u);
    EXPECT_TRUE (mocap->hasInput (IDs::HeadTurnRegion3));
    EXPECT_EQ (mocap->getInput (mocap->getIndexOfInput (IDs::HeadTurnRegion3))->getName(), "Head Turn Region 3");
    EXPECT_EQ (mocap->getInput (74)->getName(), "Posture 9");
    EXPECT_EQ (mocap->getTree()[IDs::UserDeviceName].toString(), "IMU Mocap");
}

TEST_F (IMUMocapTest, NeckAtZeroGivesHalvesAndTheSecondHeadTurnRegion)
{
    createListening();
    // Zero lies in the middle of the angle ranges: (0 + 180) / 360 and (0 + 90) / 180 both give
    // 0.5. One region of the three is on and the other two are sent as 0.
    auto values = send (R"({"neck": {"alpha": 0, "beta": 0, "gamma": 0}})");

    EXPECT_FLOAT_EQ (values["HeadTiltUpDown"], 0.5f);
    EXPECT_FLOAT_EQ (values["HeadTiltRightLeft"], 0.5f);
    EXPECT_FLOAT_EQ (values["HeadTurn"], 0.5f);
    EXPECT_EQ (values["HeadTurnRegion1"], 0.0f);
    EXPECT_EQ (values["HeadTurnRegion2"], 1.0f);
    EXPECT_EQ (values["HeadTurnRegion3"], 0.0f);

    // A part without its members counts them as 0; one of the wrong shape as all zeros.
    values = send (R"({"torso": {}, "left_shoulder": 12})");
    EXPECT_FLOAT_EQ (values["TorsoAlpha"], 0.5f);
    EXPECT_FLOAT_EQ (values["LeftShoulderBeta"], 0.5f);
    EXPECT_EQ (values["LeftShoulderRaiseRegion2"], 1.0f);
}

TEST_F (IMUMocapTest, ElbowRegionsHoldWithinTheirHysteresis)
{
    createListening();
    const struct
    {
        int alpha;
        float value;
        // The steps build on each other, as the region depends on the one before. 90 degrees gives
        // (90 + 180) / 360 = 0.75 and region 2; 89 stays in it, 88 falls to region 1, and 90 again
        // stays in region 1 although the value is the same 0.75 as at first.
        int region;
    } steps[] = { { 90, 0.75f, 2 }, { 89, 269.0f / 360.0f, 2 }, { 88, 268.0f / 360.0f, 1 }, { 90, 0.75f, 1 } };

    for (const auto& step : steps)
    {
        auto values = send (R"({"left_elbow": {"alpha": )" + juce::String (step.alpha) + "}}");
        EXPECT_FLOAT_EQ (values["LeftElbowAlpha"], step.value) << step.alpha;
        EXPECT_FLOAT_EQ (values["LeftElbowGamma"], 0.5f);
        EXPECT_EQ (values["LeftElbowRegion1"], step.region == 1 ? 1.0f : 0.0f) << step.alpha;
        EXPECT_EQ (values["LeftElbowRegion2"], step.region == 2 ? 1.0f : 0.0f) << step.alpha;
    }
}

TEST_F (IMUMocapTest, HandPositionSetsItsHeightAndRegion)
{
    createListening();
    auto values = send (R"({"left_hand_xyz": [0.1, 0.2, 0.8]})");
    EXPECT_FLOAT_EQ (values["LeftHandX"], 0.1f);
    EXPECT_FLOAT_EQ (values["LeftHandY"], 0.2f);
    EXPECT_FLOAT_EQ (values["LeftHandZ"], 0.8f);
    EXPECT_FLOAT_EQ (values["LeftHandHeight"], 0.8f);
    EXPECT_EQ (values["LeftHandHeightLow"], 0.0f);
    EXPECT_EQ (values["LeftHandHeightHigh"], 1.0f);

    // Four numbers are not a position, so the whole hand counts as zeros instead of the first
    // three being used.
    values = send (R"({"left_hand_xyz": [0.1, 0.2, 0.8, 0.9]})");
    EXPECT_FLOAT_EQ (values["LeftHandX"], 0.0f);
    EXPECT_FLOAT_EQ (values["LeftHandZ"], 0.0f);
}

TEST_F (IMUMocapTest, PosturesAreLearntAndRecognisedFromSixteenFeaturesInThePartsOrder)
{
    createListening();
    auto& classifier = mocap->getPostureClassifier();

    // A pose away from every zero, its parts in an order of their own: a hand first, the neck last.
    const juce::String reaching = R"({"right_hand_xyz": [-0.3, 0.25, 0.4], "left_elbow": {"alpha": 90, "gamma": 10},
        "torso": {"alpha": 10, "beta": 5, "gamma": -30}, "left_shoulder": {"alpha": 60, "beta": 15, "gamma": 0},
        "hands_distance": 0.45, "right_elbow": {"alpha": 45, "gamma": -5}, "left_hand_xyz": [0.1, 0.2, 0.8],
        "right_shoulder": {"alpha": -45, "beta": -10, "gamma": 20}, "neck": {"alpha": 30, "beta": -20, "gamma": 45}})";
    // These repeat the device's scaling in float, because the features are compared exactly below:
    // alpha (90) is 270 / 360 = 0.75, beta (-10) is 80 / 180. The gammas and the hands distance
    // are sent but are not among the sixteen features.
    const auto alpha = [] (double degrees) { return ((float) degrees + 180.0f) / 360.0f; };
    const auto beta = [] (double degrees) { return ((float) degrees + 90.0f) / 180.0f; };
    const std::vector<float> reachingFeatures { -0.3f,       0.25f,      0.4f,       alpha (90), alpha (10), beta (5),
                                                alpha (60),  beta (15),  alpha (45), 0.1f,       0.2f,       0.8f,
                                                alpha (-45), beta (-10), alpha (30), beta (-20) };

    send (reaching);
    classifier.addExampleOfPosture (2);
    const auto recorded = examplesIn (classifier.getTrainingSetAsBase64());
    ASSERT_EQ (recorded.size(), 1u);
    EXPECT_EQ (recorded[0].first, 2);
    EXPECT_EQ (recorded[0].second, reachingFeatures);

    // Trained with a second pose, it tells them apart once two datagrams in a row agree.
    for (int i = 0; i < 4; ++i)
    {
        send (reaching);
        classifier.addExampleOfPosture (2);
        send (SimulatedMocapSender::fullPose());
        classifier.addExampleOfPosture (6);
    }

    // With the example recorded before the loop, the first pose has 1 + 4 = 5 examples; this one
    // brings the second pose to 4 + 1 = 5 as well.
    send (SimulatedMocapSender::fullPose());
    classifier.addExampleOfPosture (6);
    classifier.train();
    ASSERT_TRUE (classifier.isTrained());

    // Gathers the posture inputs that were set, in posture order. The result is empty if the
    // datagram set none, which differs from nine zeros.
    const auto postures = [] (const std::map<juce::String, float>& values)
    {
        std::vector<float> set;

        for (int k = 0; k < 9; ++k)
            if (const auto it = values.find (BodyTrackingIDs::upperBodyPosture (k).toString()); it != values.end())
                set.push_back (it->second);

        return set;
    };

    // The full pose is settled first, so that the change to the other one falls in the last
    // send(): one reaching datagram is not enough, the second one agrees with it. The markers
    // between them carry no pose and do not break the run.
    send (SimulatedMocapSender::fullPose());
    send (SimulatedMocapSender::fullPose());
    send (reaching);
    EXPECT_EQ (postures (send (reaching)), (std::vector<float> { 0, 0, 1, 0, 0, 0, 0, 0, 0 }));

    // Without the torso there are fourteen features: no posture is asked for.
    EXPECT_TRUE (
        postures (send (reaching.replace (R"("torso": {"alpha": 10, "beta": 5, "gamma": -30},)", ""))).empty());
}

TEST_F (IMUMocapTest, TextThatIsNoJsonObjectIsDropped)
{
    createListening();

    // In turn: an array around an object, a bare number, a bare string, an object cut off, and
    // bytes that are not valid UTF-8.
    for (const auto* text : { "[{\"hands_distance\": 0.9}]", "42", "\"neck\"", "{\"neck\": ", "\xff\xfe{}" })
    {
        const auto values = send (text);
        EXPECT_TRUE (values.empty()) << text;
    }

    EXPECT_EQ (mocap->getLastDatagramTime(), clock.currentTimeMillis()) << "only the markers count";
}

TEST_F (IMUMocapTest, NumbersBeyondWhatAnInputHoldsGiveNoInfiniteValues)
{
    createListening();
    // A float ends near 3.4e38, so 1e39, -1e300 and 4e38 would turn infinite when narrowed from
    // double.
    const auto values =
        send (R"({"neck": {"alpha": 1e39, "beta": -1e300, "gamma": 0}, "left_hand_xyz": [1e39, 0.2, 0.8],)"
              R"( "left_hand_distance": 4e38, "right_glove": [1e39, 0, 0, 0]})");

    // Without this, the loop below would also pass if the device had dropped the whole datagram.
    EXPECT_FALSE (values.empty());

    for (const auto& [input, value] : values)
        EXPECT_TRUE (std::isfinite (value)) << input;

    EXPECT_FLOAT_EQ (values.at ("HeadTurn"), 0.5f) << "the gamma beside them is still read";

    // Numbers a float holds, but whose products overflow: the glove's angles are not made of them.
    for (const auto* glove : { "left_glove", "right_glove" })
        for (const auto& [input, value] : send (juce::String ("{\"") + glove + "\": [3e38, 3e38, 3e38, 3e38]}"))
            EXPECT_TRUE (std::isfinite (value)) << glove << " " << input;
}

TEST_F (IMUMocapTest, ReceivingEndsThreeHundredMillisecondsAfterTheLastDatagram)
{
    createListening();
    EXPECT_FALSE (mocap->isReceivingData());
    send ("{}");
    EXPECT_TRUE (mocap->isReceivingData());
    // The limit itself is already too late: 299 ms after the last datagram the device still counts
    // as receiving, at 299 + 1 = 300 ms no longer.
    advance (299);
    EXPECT_TRUE (mocap->isReceivingData());
    advance (1);
    EXPECT_FALSE (mocap->isReceivingData());
}

TEST_F (IMUMocapTest, SameGloveOrientationSetsTheDirectionOnce)
{
    createListening();
    // The quaternions have their real part first: the left glove is unturned, the right one turned
    // by 90 degrees about the last axis, hence a yaw of (90 + 180) / 360 = 0.75. The rounded
    // 0.7071068 is why that value is compared with a tolerance.
    auto values = send (R"({"left_glove": [1, 0, 0, 0], "right_glove": [0.7071068, 0, 0, 0.7071068]})");
    EXPECT_FLOAT_EQ (values["LeftForearmRoll"], 0.5f);
    EXPECT_FLOAT_EQ (values["LeftForearmPitch"], 0.5f);
    EXPECT_EQ (values["Left Hand Forwards"], 1.0f);
    EXPECT_EQ (values["Left Hand Up"], 0.0f);
    EXPECT_EQ (values.count ("Right Hand Forwards"), 1u);
    EXPECT_NEAR (values["RightForearmYaw"], 0.75f, 1.0e-5f);

    // Again: the directions are not sent a second time; a glove of the wrong shape is the identity.
    values = send (R"({"left_glove": [1, 0, 0], "right_glove": [0.7071068, 0, 0, 0.7071068]})");
    EXPECT_EQ (values.count ("Left Hand Forwards"), 0u);
    EXPECT_EQ (values.count ("Right Hand Forwards"), 0u);
    EXPECT_FLOAT_EQ (values["LeftForearmYaw"], 0.5f);
}

TEST_F (IMUMocapTest, BusyPortIsReportedAndTriedAgainUntilFree)
{
    auto holder = std::make_unique<juce::DatagramSocket> (false);
    // With port reuse allowed, the device might bind the port beside this socket and the failure
    // under test would not come about.
    holder->setEnablePortReuse (false);
    ASSERT_TRUE (holder->bindToPort (port));

    testing::internal::CaptureStderr();
    mocap = IMUMocap::create (engine->devices(), juce::ValueTree (IDs::DEVICE), port);
    EXPECT_FALSE (mocap->isListening());

    // Said where the performer looks (the tile, the Device Log), naming the port.
    EXPECT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return mocap->getConnectionProblem().contains ("UDP port " + juce::String (port)); }))
        << mocap->getConnectionProblem();

    // Nothing asks the device to try again; with the port free, its own retry has to succeed while
    // the message loop runs.
    holder.reset();
    ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return mocap->isListening(); }));
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return mocap->getConnectionProblem().isEmpty(); }))
        << mocap->getConnectionProblem();
    testing::internal::GetCapturedStderr();
    const auto values = send (R"({"hands_distance": 0.25})");
    EXPECT_FLOAT_EQ (values.at ("HandsDistance"), 0.25f);
}

TEST_F (IMUMocapTest, DestroyedDeviceFreesItsPort)
{
    createListening();
    mocap.reset();

    juce::DatagramSocket again (false);
    // No message loop has run since the reset, so the port must be free when the destructor
    // returns. Reuse is off because a shared bind could succeed even with the port still held.
    again.setEnablePortReuse (false);
    EXPECT_TRUE (again.bindToPort (port));
}

TEST_F (IMUMocapTest, PostureNamesRenameTheirInputs)
{
    createListening();
    mocap->getTree().setProperty (BodyTrackingIDs::upperBodyPostureName (3), "Shrug", nullptr);
    EXPECT_EQ (mocap->getInput (mocap->getIndexOfInput (BodyTrackingIDs::upperBodyPosture (3)))->getName(), "Shrug");
    EXPECT_EQ (mocap->getPostureNameValue (3).toString(), "Shrug");
    // Postures count from 0 to 8, so 9 is the first index outside them and gives an empty name.
    EXPECT_TRUE (mocap->getPostureNameValue (9).toString().isEmpty());
}
