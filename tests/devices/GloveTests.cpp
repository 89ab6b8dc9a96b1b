/*
 * Checks how a glove turns raw readings into input events, status reports and stored settings.
 * Flex frames, orientations, gestures and button states go in, and takeEvents shows the inputs
 * they set. Battery reports, button behaviour and the connection value are passed on by the
 * message thread, so those tests pump messages before they look. Calibration, presets and saving a
 * battery report also go through windows or alerts, which the tests record and answer. Settings
 * live in the device's tree, where several tests write them or read the outcome.
 */
#include "core/DeviceEventSignal.h"
#include "support/AllocationCounter.h"
#include "support/GloveTest.h"
#include "support/RecordingDeviceUserInterface.h"
#include "support/ScriptedAlerts.h"
#include "support/SyntheticPostures.h"

#include "core/ModelIDs.h"

#include "devices/orientation/RotationMatrix.h"

#include <thread>

namespace
{
// processFlexSensorValues calibrates the array it is given, so tests keep a frame in a variable
// and build a new one whenever raw values are needed again.
juce::Array<float> flexFrame (std::initializer_list<float> values) { return juce::Array<float> (values); }

std::vector<float> oneHot (int count, int active)
{
    std::vector<float> values ((size_t) count, 0.0f);

    // An index outside the range leaves all values at 0; oneHot (9, -1) is how a test writes that
    // no posture is held.
    if (active >= 0 && active < count)
        values[(size_t) active] = 1.0f;

    return values;
}

// Keeps the events whose input index runs from firstInput up to, but not including, firstInput +
// count, in the order they came. An input set twice appears twice. An empty result means that
// nothing in the group was set, which is how tests tell an untouched group from one set to zeros.
std::vector<float> valuesOfGroup (const std::vector<std::pair<juce::Identifier, float>>& events, Device& device,
                                  int firstInput, int count)
{
    std::vector<float> values;

    for (auto& [id, value] : events)
    {
        const auto index = device.getIndexOfInput (id);

        if (index >= firstInput && index < firstInput + count)
            values.push_back (value);
    }

    return values;
}
} // namespace

class GloveBaseTest : public GloveTest
{
protected:
    void SetUp() override
    {
        GloveTest::SetUp();
        glove = addGlove();
        // If no glove was made, the test stops here instead of going on with a null pointer.
        // Taking the calls removes the connect call that creation records.
        ASSERT_NE (glove, nullptr);
        glove->takeCalls();
    }

    std::shared_ptr<TestGlove> glove;
};

//==============================================================================
TEST_F (GloveBaseTest, InputTableHasTheSixtyThreeInputsInOrderWithTheirGroupsAndKinds)
{
    ASSERT_EQ (glove->getNumInputs(), 63);

    const juce::StringArray groups { "Orientation", "Posture", "Direction", "Segments",
                                     "Drum Hits",   "Button",  "Flex",      "Palm Tilt" };
    ASSERT_EQ (glove->getNumInputGroups(), groups.size());

    for (int g = 0; g < groups.size(); ++g)
        EXPECT_EQ (glove->getInputGroupName (g), groups[g]);

    struct Expected
    {
        int index;
        const char* identifier;
        const char* name;
        int kind;
        const char* group;
    };

    // The rows sample the groups, often at their first or last input, since an input added or lost
    // would move all later indexes. CurrentDirection, at 18, lies between two groups and belongs
    // to none.
    const Expected table[] = {
        { 0, "Pitch", "Pitch", 3, "Orientation" },
        { 2, "Yaw", "Yaw", 3, "Orientation" },
        { 3, "Posture1", "Fist", 2, "Posture" },
        { 6, "Posture4", "One Finger Point", 2, "Posture" },
        { 11, "Posture9", "Posture 9", 2, "Posture" },
        { 12, "Forwards", "Forwards", 2, "Direction" },
        { 17, "Down", "Down", 2, "Direction" },
        { 18, "CurrentDirection", "Current Direction", 4, nullptr },
        { 19, "RaisedForwards", "Raised Forwards", 2, "Segments" },
        { 27, "MiddleForwards", "Forwards [seg]", 2, "Segments" },
        { 29, "MiddleLeft", "Left [seg]", 2, "Segments" },
        { 43, "Top", "Up [seg]", 2, "Segments" },
        { 44, "Bottom", "Down [seg]", 2, "Segments" },
        { 45, "DrumHit", "Drum Hit", 1, "Drum Hits" },
        { 47, "Slap", "Bounce", 1, "Drum Hits" },
        { 48, "ButtonUp", "Button Up", 2, "Button" },
        { 49, "ButtonDown", "Button Down", 2, "Button" },
        { 50, "Little", "Little", 3, "Flex" },
        { 52, "RingProximal", "Ring (Proximal)", 3, "Flex" },
        { 57, "Thumb", "Thumb", 3, "Flex" },
        { 58, "FlexAverage", "Average Flex", 3, "Flex" },
        { 59, "PalmLeft", "Palm Left", 2, "Palm Tilt" },
        { 62, "PalmUp", "Palm Up", 2, "Palm Tilt" },
    };

    for (auto& e : table)
    {
        SCOPED_TRACE (e.identifier);
        const auto input = glove->getInput (e.index);
        ASSERT_NE (input, nullptr);
        EXPECT_EQ (input->getIdentifier().toString(), e.identifier);
        EXPECT_EQ (input->getName(), e.name);
        EXPECT_EQ (input->getKind(), e.kind);

        if (e.group == nullptr)
            EXPECT_EQ (input->getGroup(), -1);
        else
            EXPECT_EQ (glove->getInputGroupName (input->getGroup()), e.group);
    }

    // Segment numbers are input indexes less 19: segment 8 is input 27, MiddleForwards. The inputs
    // cover segments 0 to 25; 26 has a name but no input, and the name of 27 is empty.
    EXPECT_EQ (Glove::getSegmentName (8), "Forwards [seg]");
    EXPECT_EQ (Glove::getSegmentName (26), "Null Segment");
    EXPECT_EQ (Glove::getSegmentName (27), "");
}

TEST_F (GloveBaseTest, NewNodeGetsTheGlovePropertiesWithTheirDefaults)
{
    // Creating the glove fills in what its node lacks. These defaults are written to the tree
    // itself, so other code can read them there without knowing them.
    auto& tree = glove->getTree();
    EXPECT_EQ ((int) tree[IDs::Hand], 0);
    EXPECT_EQ ((int) tree[IDs::PredefinedButtonBehaviour], 0);
    EXPECT_EQ ((int) tree[IDs::ConnectionType], 2);
    EXPECT_EQ (tree[IDs::SerialNumber].toString(), "");
    EXPECT_EQ (tree[IDs::PostureTrainingSet].toString(), "");
    EXPECT_EQ (tree[IDs::CalibrationParameters].toString(), "");
    EXPECT_EQ (tree[IDs::PostureName3].toString(), "Puppet Hand");
    EXPECT_EQ (tree[IDs::PostureName9].toString(), "Posture 9");
    EXPECT_TRUE (tree.hasProperty (IDs::DeviceUniqueId));
}

TEST_F (GloveBaseTest, DefaultNameFollowsTheHandTheNodeCameWith)
{
    // The fixture's node came without a Hand, so the name has no side, although the glove then
    // counts as left and gets 'L' and the left icon. The name follows the node as it came; letter
    // and icon follow the hand in force.
    EXPECT_EQ (glove->getTree()[IDs::UserDeviceName].toString(), "Test Glove");
    EXPECT_EQ (addGlove (TestGlove::type, 0)->getTree()[IDs::UserDeviceName].toString(), "Test Glove Left");

    auto right = addGlove (TestGlove::type2025, 1);
    EXPECT_EQ (right->getTree()[IDs::UserDeviceName].toString(), "Test Glove Right");
    EXPECT_EQ (right->getHandLetter(), 'R');
    EXPECT_EQ (right->getIconName(), "ondo_glove_2025_right");
    EXPECT_EQ (glove->getHandLetter(), 'L');
    EXPECT_EQ (glove->getIconName(), "ondo_glove_2019_left");
}

TEST_F (GloveBaseTest, ManagerDisconnectsEveryGloveKind)
{
    // The test class is registered under two device types the manager counts as gloves, so
    // disconnectAllGloves finds these objects by type and their calls can be counted.
    TestGlove::registerAs (engine->devices(), IDs::OndoGloveV2Device, 1);
    TestGlove::registerAs (engine->devices(), IDs::DuverGloveDevice, 0);
    manager().setProjectTree (juce::ValueTree (IDs::KORVEL));

    auto current =
        std::dynamic_pointer_cast<TestGlove> (manager().createDevice (TestGlove::makeNode (IDs::OndoGloveV2Device)));
    auto older =
        std::dynamic_pointer_cast<TestGlove> (manager().createDevice (TestGlove::makeNode (IDs::DuverGloveDevice)));
    auto other = addGlove();
    ASSERT_NE (current, nullptr);
    ASSERT_NE (older, nullptr);
    EXPECT_EQ (current->getDeviceType(), IDs::OndoGloveV2Device);

    manager().disconnectAllGloves();
    EXPECT_EQ (current->countCalls ("disconnect"), 1);
    EXPECT_EQ (older->countCalls ("disconnect"), 1);
    EXPECT_EQ (other->countCalls ("disconnect"), 0); // not a glove kind the manager knows
}

TEST_F (GloveBaseTest, FactoryAsksForAQuietConnection)
{
    // SetUp has already taken the calls of the fixture's glove, so a fresh one is made to see what
    // creation asks for.
    auto other = addGlove();
    EXPECT_EQ (other->getCalls(), (std::vector<TestGlove::Call> { { "connectQuietly" } }));

    other->setDefaultConnectionType();
    EXPECT_EQ (other->getCalls().back().name, "connect");
    EXPECT_EQ ((int) other->getTree()[IDs::ConnectionType], 2);
}

//==============================================================================
TEST_F (GloveBaseTest, RollGivesPalmTiltAndARepeatedTiltSetsNothing)
{
    struct Case
    {
        float roll;
        int palm;
    };

    // The rolls fit quarters that begin at odd eighths and include their start: right begins at
    // 0.125, so 0.3 is still right and 0.375 is already down. What lies before 0.125, such as 0.1
    // or -0.2, gives palm up, and so does NaN.
    const Case cases[] = { { 0.125f, Glove::palmRight }, { 0.375f, Glove::palmDown },
                           { 0.625f, Glove::palmLeft },  { 0.875f, Glove::palmUp },
                           { 0.3f, Glove::palmRight },   { 0.1f, Glove::palmUp },
                           { 0.5f, Glove::palmDown },    { -0.2f, Glove::palmUp },
                           { 0.7f, Glove::palmLeft },    { std::numeric_limits<float>::quiet_NaN(), Glove::palmUp } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.roll);
        EXPECT_EQ (Glove::palmDirectionForRoll (c.roll), c.palm);
    }

    for (float roll : { 0.125f, 0.375f, 0.625f, 0.875f })
    {
        SCOPED_TRACE (roll);
        // The arguments are pitch, roll and yaw. Each roll lies in another quarter than the one
        // before, so the four palm inputs are all set, one to 1 and the rest to 0.
        glove->updateOrientation (0.5f, roll, 0.25f);
        const auto events = takeEvents (*glove);
        EXPECT_EQ (valuesOfGroup (events, *glove, Glove::firstPalmInput, 4),
                   oneHot (4, Glove::palmDirectionForRoll (roll)));
        EXPECT_EQ (glove->getPalmDirection(), Glove::palmDirectionForRoll (roll));
    }

    // 0.875 and 0.9 are both palm up, so the palm inputs are left alone, while pitch, roll and yaw
    // are sent as usual.
    glove->updateOrientation (0.1f, 0.9f, 0.2f); // still up
    const auto events = takeEvents (*glove);
    EXPECT_TRUE (valuesOfGroup (events, *glove, Glove::firstPalmInput, 4).empty());
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::pitchInput, 3), (std::vector<float> { 0.1f, 0.9f, 0.2f }));
    EXPECT_FLOAT_EQ (glove->getRoll(), 0.9f);
}

TEST_F (GloveBaseTest, OrientationSetsDirectionsSegmentsAndGestures)
{
    glove->processOrientation (RotationMatrix::fromEulerAngles (0.0f, 0.0f, 0.0f)); // level, facing forwards
    auto events = takeEvents (*glove);
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::firstDirectionInput, 6), oneHot (6, 0));
    // Besides the six on-off inputs, the direction is sent as a single number, its index: 0 for
    // forwards here and 4 for up below.
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::currentDirectionInput, 1), std::vector<float> { 0.0f });
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::firstSegmentInput, 26), oneHot (26, 8));
    EXPECT_EQ (glove->getCurrentDirection(), 0);

    // A quarter turn in the second angle points the hand up. Segment 24 is input 19 + 24 = 43,
    // Top.
    glove->processOrientation (RotationMatrix::fromEulerAngles (0.0f, -juce::MathConstants<float>::halfPi, 0.0f));
    events = takeEvents (*glove);
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::firstDirectionInput, 6), oneHot (6, 4)); // up
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::currentDirectionInput, 1), std::vector<float> { 4.0f });
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::firstSegmentInput, 26), oneHot (26, 24)); // top

    glove->gestureDetected (OrientationProcessor::slap, 0.4f);
    glove->gestureDetected (OrientationProcessor::drumHit, 0.6f);
    glove->gestureDetected (OrientationProcessor::wristFlick, 0.7f);
    // 7 is not a known gesture, so it sets no input and the expected list stops at three events.
    glove->gestureDetected (7, 0.9f);
    EXPECT_EQ (takeEvents (*glove), (std::vector<std::pair<juce::Identifier, float>> {
                                        { IDs::Slap, 0.4f }, { IDs::DrumHit, 0.6f }, { IDs::WristFlick, 0.7f } }));
}

TEST_F (GloveBaseTest, FlexFramesOfAnotherSizeThanEightAreIgnored)
{
    // No values, one too few and one too many. A refused frame queues no event and leaves the raw
    // value at 0, so no part of it is taken.
    for (int size : { 0, 7, 9 })
    {
        juce::Array<float> frame;

        for (int i = 0; i < size; ++i)
            frame.add (0.5f);

        glove->processFlexSensorValues (frame);
    }

    EXPECT_EQ (glove->getNumQueuedEvents(), 0);
    EXPECT_EQ (glove->getRawFlex (0), 0.0f);
}

TEST_F (GloveBaseTest, FlexFrameSetsCalibratedFlexAndTheirAverage)
{
    // Calibrate on two frames: each sensor's range becomes [low, high].
    glove->toggleCalibration();
    auto low = flexFrame ({ 100, 200, 300, 400, 500, 600, 700, 800 });
    auto high = flexFrame ({ 200, 400, 600, 800, 1000, 1200, 1400, 1600 });
    // The first toggle starts the calibration and the second ends it; each sensor's range is what
    // it covered in between. These frames queue events of their own, which are taken away before
    // the frame under test.
    glove->processFlexSensorValues (low);
    glove->processFlexSensorValues (high);
    glove->toggleCalibration();
    ASSERT_EQ (glove->getCalibrationState(), SensorCalibration::finished);
    takeEvents (*glove);

    // Each value is the middle of its sensor's range. For sensor 7 that is (1200 - 800) / (1600 -
    // 800) = 0.5, and the average of eight times 0.5 is 0.5.
    auto frame = flexFrame ({ 150, 300, 450, 600, 750, 900, 1050, 1200 });
    glove->processFlexSensorValues (frame);

    const auto events = takeEvents (*glove);
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::firstFlexInput, 8), std::vector<float> (8, 0.5f));
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::flexAverageInput, 1), std::vector<float> { 0.5f });
    // The raw reading is kept apart from the calibrated one, since the frame itself no longer
    // holds 1200 after the call.
    EXPECT_EQ (glove->getRawFlex (7), 1200.0f);
    EXPECT_EQ (glove->getCalibratedFlex (7), 0.5f);
    EXPECT_EQ (frame[7], 0.5f); // calibrated in place
}

TEST_F (GloveBaseTest, AFlexFrameOrAnOrientationWakesTheDeviceThreadOnceForAllItsInputs)
{
    // The first of each may change the posture or the palm's direction; the second changes neither.
    for (int i = 0; i < 2; ++i)
    {
        // The frame is made anew each round because the call may write over it. The second round
        // repeats the same values, so the posture stays and just the eight flex inputs and their
        // average are set.
        auto frame = flexFrame ({ 150, 300, 450, 600, 750, 900, 1050, 1200 });
        const auto before = engine->getDeviceEvents().getNumQueued();
        glove->processFlexSensorValues (frame);

        if (i == 1)
        {
            EXPECT_EQ (engine->getDeviceEvents().getNumQueued() - before, 1u); // nine inputs queued
        }
    }

    for (int i = 0; i < 2; ++i)
    {
        const auto before = engine->getDeviceEvents().getNumQueued();
        // The pitch moves from 0.25 to 0.26 while the roll stays at 0.5, so the palm direction
        // cannot change in the second round.
        glove->updateOrientation (0.25f + (float) i * 0.01f, 0.5f, 0.75f);

        if (i == 1)
        {
            EXPECT_EQ (engine->getDeviceEvents().getNumQueued() - before, 1u); // three inputs queued
        }
    }

    // The events themselves stay in the glove's own queue, more than the 9 + 3 of a single round.
    // One wake-up therefore stands for several events, and the low count above does not come from
    // events being dropped.
    EXPECT_GT (glove->getNumQueuedEvents(), 12);
}

TEST_F (GloveBaseTest, TrainedPosturesBecomeOneHotPostureInputsOnlyWhenTheyChange)
{
    SyntheticPostures postures (3);
    auto& classifier = glove->getPostureClassifier();
    glove->trainPostures (postures, 5);
    ASSERT_TRUE (classifier.isTrained());
    EXPECT_TRUE (glove->getTree()[IDs::PostureTrainingSet].toString().isNotEmpty());
    takeEvents (*glove);

    // Returns what one frame does to the nine posture inputs. Taking the events on each call keeps
    // the frames apart.
    auto feed = [&] (int posture)
    {
        auto frame = postures.example (posture);
        glove->processFlexSensorValues (frame);
        return valuesOfGroup (takeEvents (*glove), *glove, Glove::firstPostureInput, 9);
    };

    // A posture counts once two frames in a row give it, so the result of this first frame is not
    // checked. Going from 2 to 1 passes through no posture: the first frame of 1 sets all nine
    // inputs to 0, the second sets the new one.
    feed (2);
    EXPECT_EQ (feed (2), oneHot (9, 2)); // two frames agree
    EXPECT_EQ (glove->getCurrentPosture(), 2);
    EXPECT_TRUE (feed (2).empty());       // unchanged: the posture inputs are left alone
    EXPECT_EQ (feed (1), oneHot (9, -1)); // frames disagree: no posture
    EXPECT_EQ (feed (1), oneHot (9, 1));
    EXPECT_EQ (glove->getCurrentPosture(), 1);
}

TEST_F (GloveBaseTest, PerPacketPathsAllocateNothing)
{
    SyntheticPostures postures (2);

    // Training comes first, so that the loop below measures classification as well.
    // addExampleOfPosture is given no frame and so has to follow the one it is meant for. Six
    // rounds give three examples of each of the two postures.
    for (int k = 0; k < 6; ++k)
    {
        auto example = postures.example (k % 2);
        glove->processFlexSensorValues (example);
        glove->getPostureClassifier().addExampleOfPosture (k % 2);
    }

    glove->getPostureClassifier().train();
    takeEvents (*glove);

    for (int i = 0; i < 100; ++i)
    {
        // i / 2 runs 0, 0, 1, 1, 2, 2, so each posture comes twice in a row, which it needs in
        // order to count. The roll swings between 0.2, right, and 0.7, left, so the palm inputs
        // change on each pass too.
        auto frame = postures.example ((i / 2) % 2); // the posture changes every other frame
        // The counter starts after the frame is built and is read before the events are taken, so
        // arrays and vectors made by the test itself are not counted.
        const testing_support::ScopedAllocationCounter counter;
        glove->processFlexSensorValues (frame);
        glove->updateOrientation (0.5f, i % 2 == 0 ? 0.2f : 0.7f, 0.5f);
        glove->processOrientation (RotationMatrix::fromEulerAngles (0.0f, 0.0f, 0.1f * (float) i));
        glove->processGyroscope ({ 0.0f, 0.0f, 0.0f });
        EXPECT_EQ (counter.getNumAllocations(), 0u);
        takeEvents (*glove);
    }
}

//==============================================================================
TEST_F (GloveBaseTest, ButtonPressRunsItsBehaviourOnceAndSetsTheButtonInputs)
{
    struct Case
    {
        int behaviour;
        std::vector<TestGlove::Call> calls;
    };

    const Case cases[] = {
        { Glove::noBehaviour, {} },
        { Glove::setForwardsBehaviour, { { "setForwards" } } },
        { Glove::setForwardsAndVibrateBehaviour, { { "setForwards" }, { "vibrate", {}, 0.0f, 14 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.behaviour);
        glove->setPredefinedButtonBehaviour (c.behaviour);
        EXPECT_EQ (glove->getPredefinedButtonBehaviour(), c.behaviour);

        // A change of state counts, not a state. The opening 0 finds the button already up and the
        // second 1 finds it already down, so a round gives one press and one release. Three rounds
        // make the 1, 0 three times over that is checked below.
        for (juce::uint8 state : { 0, 1, 1, 0 })
            glove->setButtonState (state);

        EXPECT_TRUE (glove->getCalls().empty()); // the behaviour runs on the message thread
        testing_support::pumpMessages();
        EXPECT_EQ (glove->takeCalls(), c.calls);
    }

    const auto events = takeEvents (*glove);
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::buttonDownInput, 1), (std::vector<float> { 1, 0, 1, 0, 1, 0 }));
    EXPECT_EQ (valuesOfGroup (events, *glove, Glove::buttonUpInput, 1), (std::vector<float> { 0, 1, 0, 1, 0, 1 }));
}

TEST_F (GloveBaseTest, AnyNonZeroButtonStateIsOnePress)
{
    glove->setPredefinedButtonBehaviour (Glove::setForwardsBehaviour);

    // The 2 is the press, and the 1 after it belongs to the same press. The input gets 1, not the
    // 2 that came in.
    for (juce::uint8 state : { 2, 1, 0 })
        glove->setButtonState (state);

    testing_support::pumpMessages();
    EXPECT_EQ (glove->countCalls ("setForwards"), 1);
    EXPECT_EQ (takeValuesOf (*glove, IDs::ButtonDown), (std::vector<float> { 1, 0 }));
}

TEST_F (GloveBaseTest, ButtonBehaviourOfADestroyedGloveIsDropped)
{
    glove->setPredefinedButtonBehaviour (Glove::setForwardsBehaviour);
    glove->setButtonState (1);
    // The press has posted its behaviour, but no message has run yet. The weak pointer still
    // expires below, so the posted message does not own the glove and has to find out that it is
    // gone.
    std::weak_ptr<TestGlove> weak = glove;
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    ASSERT_TRUE (weak.expired());
    testing_support::pumpMessages(); // must not reach the glove
}

//==============================================================================
TEST_F (GloveBaseTest, BatteryLevelIsTheMedianOfSevenReadingsReportedOnTheMessageThread)
{
    RecordingStatusListener status;
    glove->addStatusListener (&status);

    // 3.65 V gives the level 0.5, and the single 4.1 V a different one that is not the lowest.
    // With seven readings in, the median of six times 0.5 and one other value is 0.5. The 80
    // percent sent along goes to getBatteryLevel, as 0.8.
    for (int i = 0; i < 7; ++i)
        glove->updateBattery ({ 80.0f, 120.0f, i == 3 ? 4.1f : 3.65f, 250.0f, false });

    EXPECT_FLOAT_EQ (glove->getBatteryLevel(), 0.8f); // the reported percentage, at once
    EXPECT_TRUE (status.reports.empty());
    testing_support::pumpMessages();

    const auto levels = status.valuesOf (IDs::BatteryPercentage);
    ASSERT_EQ (levels.size(), 7u);
    EXPECT_NEAR ((float) levels.front(), 0.5f, 1e-6f); // the first reading is the lowest above 0
    EXPECT_NEAR ((float) levels[3], 0.5f, 1e-6f);      // 4.1 V is not the lowest
    EXPECT_NEAR ((float) levels.back(), 0.5f, 1e-6f);  // the median
    EXPECT_EQ ((float) status.valuesOf (IDs::BatteryMinutesRemaining).back(), 120.0f);
    EXPECT_EQ ((int) status.valuesOf (IDs::BatteryIsCharging).back(), 0);

    // Seven readings with three reports each make 21, and each reading's three stay together in a
    // fixed order.
    ASSERT_EQ (status.reports.size(), 21u);
    EXPECT_EQ (status.reports[0].first, IDs::BatteryPercentage);
    EXPECT_EQ (status.reports[1].first, IDs::BatteryMinutesRemaining);
    EXPECT_EQ (status.reports[2].first, IDs::BatteryIsCharging);

    const auto& samples = glove->getBatteryReport().getSamples();
    ASSERT_EQ (samples.size(), 7u);
    // Samples keep the voltage as it was received, untouched by the median, and take their time
    // from the test's clock.
    EXPECT_EQ (samples[3].battery.voltage, 4.1f);
    EXPECT_EQ (samples[0].time, clock.currentTimeMillis());

    glove->removeStatusListener (&status);
}

TEST_F (GloveBaseTest, ChargingReadingsCountAsZero)
{
    RecordingStatusListener status;
    glove->addStatusListener (&status);

    // A charging reading enters the median as 0 whatever its percentage and voltage say, so seven
    // of them give 0 and not something near the 50 percent sent.
    for (int i = 0; i < 7; ++i)
        glove->updateBattery ({ 50.0f, 0.0f, 4.0f, 500.0f, true });

    testing_support::pumpMessages();
    EXPECT_EQ ((float) status.valuesOf (IDs::BatteryPercentage).back(), 0.0f);
    EXPECT_EQ ((int) status.valuesOf (IDs::BatteryIsCharging).back(), 1);
    glove->removeStatusListener (&status);
}

TEST_F (GloveBaseTest, BatteryReadingsFromAReceiveThreadAllArrive)
{
    RecordingStatusListener status;
    glove->addStatusListener (&status);

    // Readings arrive here while the message loop is running, unlike in the burst test. The
    // minutes serve as a running number, so a lost or swapped reading would show in the
    // comparison.
    std::thread receiver (
        [&]
        {
            for (int i = 0; i < 20; ++i)
            {
                glove->updateBattery ({ 60.0f, (float) i, 3.65f, 0.0f, false });
                std::this_thread::yield();
            }
        });

    ASSERT_TRUE (testing_support::runMessageLoopUntil (
        [&] { return status.valuesOf (IDs::BatteryMinutesRemaining).size() == 20; }));
    receiver.join();

    const auto minutes = status.valuesOf (IDs::BatteryMinutesRemaining);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ ((float) minutes[(size_t) i], (float) i);

    glove->removeStatusListener (&status);
}

TEST_F (GloveBaseTest, ABurstOfTenThousandReadingsWhileTheMessageThreadIsHeldLosesNone)
{
    RecordingStatusListener status;
    glove->addStatusListener (&status);
    testing::internal::CaptureStderr();

    // The message thread (this one) takes nothing in until the whole burst has arrived.
    constexpr int burst = 10000;
    std::thread receiver (
        [&]
        {
            for (int i = 0; i < burst; ++i)
                glove->updateBattery ({ 60.0f, (float) i, 3.65f, 0.0f, false });
        });
    // Joining before any message is pumped means that the queue has to hold all 10000 readings at
    // once. A capacity below that would lose some.
    receiver.join();

    ASSERT_TRUE (
        testing_support::runMessageLoopUntil ([&] { return glove->getBatteryReport().getNumReadings() >= burst; }));
    // Whatever is still posted runs before the captured output is read, so a late message about
    // lost readings would be caught as well.
    testing_support::pumpMessages();
    const auto said = testing::internal::GetCapturedStderr();

    // Every reading, in order: the battery inputs were given each, and the report took each in (and keeps them
    // spread over the run, from the first to the latest).
    EXPECT_EQ (glove->getBatteryReport().getNumReadings(), burst);
    const auto minutes = status.valuesOf (IDs::BatteryMinutesRemaining);
    ASSERT_EQ (minutes.size(), (size_t) burst);

    for (int i = 0; i < burst; ++i)
        ASSERT_EQ ((float) minutes[(size_t) i], (float) i) << i;

    // The samples are a selection of the readings, so their number is not checked, just the two
    // ends: minutes 0 and 9999.
    const auto samples = glove->getBatteryReport().getSamples();
    EXPECT_EQ (samples.front().battery.minutesRemaining, 0.0f);
    EXPECT_EQ (samples.back().battery.minutesRemaining, (float) (burst - 1));
    EXPECT_EQ (said.find ("lost"), std::string::npos) << said;
    glove->removeStatusListener (&status);
}

TEST_F (GloveBaseTest, ReadingsBeyondWhatTheQueueHoldsAreSaidLostOnceWithTheirCountAndTheTotalAtTheEnd)
{
    testing::internal::CaptureStderr();
    const auto fill = [&] (int count)
    {
        for (int i = 0; i < count; ++i)
            glove->updateBattery ({ 60.0f, 1.0f, 3.65f, 0.0f, false });
    };

    // Twice more than the queue holds, each time while the message thread is held.
    fill (Glove::batteryQueueCapacity + 7);
    // Pumping empties the queue, so the second fill finds its whole room again. Of capacity + 7
    // and capacity + 5 readings, twice the capacity gets in and 7 + 5 = 12 are lost.
    testing_support::pumpMessages();
    fill (Glove::batteryQueueCapacity + 5);
    testing_support::pumpMessages();
    EXPECT_EQ (glove->getBatteryReport().getNumReadings(), Glove::batteryQueueCapacity * 2);

    // The name is read while the glove still exists, because it is needed to compare text written
    // as the glove goes.
    const auto name = glove->getTree()[IDs::UserDeviceName].toString().toStdString();
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    testing_support::pumpMessages();
    const auto said = testing::internal::GetCapturedStderr();

    // The first loss is told with its own count, 7. The second is added silently, and the total of
    // 12 follows when the glove is destroyed, so repeated losses do not print a line each time.
    EXPECT_EQ (said, "Korvel: 7 battery readings of " + name +
                         " were lost while the program was busy; any more are counted and told when the glove goes.\n"
                         "Korvel: 12 battery readings of " +
                         name + " were lost in all.\n");
}

TEST_F (GloveBaseTest, SavingABatteryReportWithoutReadingsSaysWhy)
{
    ScriptedAlerts alerts { *engine };
    glove->saveBatteryReport();
    ASSERT_EQ (alerts.shown.size(), 1u);
    EXPECT_EQ (alerts.shown[0].title, "Battery Report");
    EXPECT_EQ (alerts.shown[0].message,
               "There has not been any battery information received, so no report can be produced");

    // The engine's writer is handed the report; the glove's engine is the test's.
    struct CountingWriter final : public BatteryReport::Writer
    {
        void write (BatteryReport& report) override { written = (int) report.getSamples().size(); }
        int written = 0;
    } writer;

    // The writer is declared before this handle, so it is destroyed after it, even if the test
    // ends early.
    auto provided = engine->provide<BatteryReport::Writer> (writer);
    glove->updateBattery ({ 60.0f, 1.0f, 3.65f, 0.0f, false });
    // A reading joins the report when the message thread takes it in. Without this pump the save
    // would find no readings and show the alert again.
    testing_support::pumpMessages();
    glove->saveBatteryReport();
    provided.release();
    EXPECT_EQ (writer.written, 1);
    EXPECT_EQ (alerts.shown.size(), 1u);
}

//==============================================================================
TEST_F (GloveBaseTest, FirstConnectionFlashesTheConnectedColourOnce)
{
    RecordingStatusListener status;
    glove->addStatusListener (&status);
    const TestGlove::Call flash { "flash", ArgbColour (0xffadd8e6), 0.2f };

    // Connecting is not yet connected, so nothing flashes. The state is set on the message thread
    // here, so the value follows without a pump.
    glove->setConnectionState (Glove::connecting);
    EXPECT_TRUE (glove->getCalls().empty());
    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), 3);

    glove->setConnectionState (Glove::connectedWireless);
    EXPECT_EQ (glove->takeCalls(), (std::vector<TestGlove::Call> { flash }));
    EXPECT_EQ (glove->getLedColour(), ArgbColour (0xffadd8e6));
    EXPECT_EQ (status.valuesOf (IDs::LEDColour), std::vector<juce::var> { "ffadd8e6" });

    // The flash belongs to the glove's first connection, not to each new link, so coming back over
    // USB adds none. showConnectedLed is not bound by this and flashes again when called.
    glove->setConnectionState (Glove::disconnected);
    glove->setConnectionState (Glove::connectedUsb);
    EXPECT_TRUE (glove->getCalls().empty());

    glove->showConnectedLed();
    EXPECT_EQ (glove->takeCalls(), (std::vector<TestGlove::Call> { flash }));
    glove->removeStatusListener (&status);
}

TEST_F (GloveBaseTest, ConnectionStateFromAReceiveThreadReachesTheValueOnTheMessageThread)
{
    std::thread receiver ([&] { glove->setConnectionState (Glove::connectedUsb); });
    receiver.join();

    // The state and the flash take effect on the receive thread itself. The value keeps its old 0
    // until messages are pumped, so code that needs the state at once has to use
    // getConnectionState.
    EXPECT_EQ (glove->getConnectionState(), 2);
    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), 0);
    EXPECT_EQ (glove->countCalls ("flash"), 1);

    testing_support::pumpMessages();
    EXPECT_EQ ((int) glove->getConnectionStateValue().getValue(), 2);
}

//==============================================================================
TEST_F (GloveBaseTest, TreeChangesReachHandBehaviourAndPostureNames)
{
    // The orientation processor has a hand mode of its own, so a new hand must be passed on to it
    // as well as to the image name.
    glove->setHand (1);
    EXPECT_EQ (glove->getHand(), 1);
    EXPECT_EQ (glove->getOrientationProcessor().getHandMode(), 1);
    EXPECT_EQ (glove->getGloveImageName(), "ondo_glove_2019_right");

    // Writing the property directly does the same as calling the setter, so a change made in the
    // tree by other code reaches the glove too.
    glove->getTree().setProperty (IDs::PredefinedButtonBehaviour, 2, nullptr);
    EXPECT_EQ (glove->getPredefinedButtonBehaviour(), 2);

    glove->getTree().setProperty (IDs::PostureName4, "Point", nullptr);
    // PostureName properties count from 1 and inputs from 0, with the postures starting at input
    // 3: PostureName4 is input 3 + 4 - 1 = 6. getPostureNameValue counts from 0, so 3 means the
    // same name.
    EXPECT_EQ (glove->getInput (6)->getName(), "Point");
    EXPECT_EQ (glove->lastChangedProperty, IDs::PostureName4);

    glove->getTree().setProperty (IDs::SerialNumber, "G-123", nullptr);
    EXPECT_EQ (glove->lastChangedProperty, IDs::SerialNumber);
    EXPECT_EQ (glove->getPostureNameValue (3).toString(), "Point");
}

TEST_F (GloveBaseTest, StoredNodeKeepsItsValuesAndNamesItsPostures)
{
    auto node = TestGlove::makeNode (TestGlove::type, 1);
    // The properties are set before the glove exists. Defaults may fill only the gaps in such a
    // node, or they would overwrite what the user had chosen.
    node.setProperty (IDs::PostureName1, "Rock", nullptr);
    node.setProperty (IDs::PredefinedButtonBehaviour, 1, nullptr);
    node.setProperty (IDs::UserDeviceName, "Stage Left", nullptr);

    auto stored = std::dynamic_pointer_cast<TestGlove> (manager().createDevice (node));
    EXPECT_EQ (stored->getInput (3)->getName(), "Rock");
    EXPECT_EQ (stored->getPredefinedButtonBehaviour(), 1);
    EXPECT_EQ (stored->getHand(), 1);
    EXPECT_EQ (stored->getTree()[IDs::UserDeviceName].toString(), "Stage Left");
    // The stored values together cause one refresh, not one for each property.
    EXPECT_EQ (stored->refreshes, 1);
}

TEST_F (GloveBaseTest, GlovesMatchPresetDevicesOfTheSameHandOnly)
{
    auto left = addGlove (TestGlove::type, 0);

    struct Case
    {
        int presetHand; // -1: the preset has no Hand
        bool matches;
    };

    // A preset without a Hand does not match the left glove, even though a glove made from such a
    // node would count as left. Presets must name the hand to be matched.
    for (auto c : { Case { 0, true }, Case { 1, false }, Case { -1, false } })
    {
        SCOPED_TRACE (c.presetHand);
        EXPECT_EQ (left->matchesDeviceTree (TestGlove::makeNode (TestGlove::type, c.presetHand)), c.matches);
    }

    // Binding gives every glove node a Hand (left by default).
    EXPECT_TRUE (glove->matchesDeviceTree (TestGlove::makeNode (TestGlove::type, 0)));
}

TEST_F (GloveBaseTest, ImportingAPresetAsksBeforeTakingItsPostures)
{
    ScriptedAlerts alerts { *engine };
    SyntheticPostures postures (2);
    auto donor = addGlove();

    donor->trainPostures (postures, 3);
    // Working on a copy leaves the donor's own tree alone. The copy takes along the training set
    // that trainPostures stored, so the preset has a trained classifier to offer.
    auto preset = donor->getTree().createCopy();
    preset.setProperty (IDs::Hand, 1, nullptr);
    preset.setProperty (IDs::PostureName2, "Spread", nullptr);

    for (auto answer : { "No", "Yes" })
    {
        SCOPED_TRACE (answer);
        // Each answer gets a new target, since a Yes changes the glove's names and training. The
        // hand is taken over before the question is answered; the posture names and the training
        // set wait for it.
        auto target = addGlove (TestGlove::type, 0);
        target->importFromPresetDevice (preset);
        EXPECT_EQ (target->getHand(), 1);

        ASSERT_EQ (alerts.getNumOpen(), 1);
        EXPECT_EQ (alerts.shown.back().title, "Import Posture names?");
        // The glove's name does not follow the imported hand: by now the target is right-handed
        // and still called Left.
        EXPECT_EQ (
            alerts.shown.back().message,
            "Would you like to import the posture names from the preset to replace the names on Test Glove Left");
        // The count is read after the import has begun, so it covers what the answer alone adds:
        // one refresh, for No as well as for Yes.
        const auto refreshesBefore = target->refreshes;
        alerts.answer (juce::String (answer));
        EXPECT_EQ (target->refreshes, refreshesBefore + 1);

        const bool yes = juce::String (answer) == "Yes";
        EXPECT_EQ (target->getInput (4)->getName(), yes ? "Spread" : "Open Hand");
        EXPECT_EQ (target->getPostureClassifier().isTrained(), yes);
        EXPECT_EQ (target->getTree()[IDs::PostureTrainingSet].toString().isNotEmpty(), yes);
    }
}

//==============================================================================
TEST_F (GloveBaseTest, CalibrationAsksTheUserAndStoresWhatTheFlexFramesCovered)
{
    RecordingDeviceUserInterface ui { *engine };

    glove->toggleCalibration();
    ASSERT_EQ (ui.getNumOpenWindows(), 1);
    EXPECT_EQ (ui.calibrationWindows[0].title, "Calibrating...");
    EXPECT_EQ (ui.calibrationWindows[0].message,
               "Close and open your hand slowly for about 10 seconds. Click 'OK' when done.");
    ASSERT_EQ (ui.calibrationWindows[0].buttons.size(), 1u);
    EXPECT_EQ (ui.calibrationWindows[0].buttons[0].text, "OK");
    // The calibration is starting until its first flex frame and collecting from then on. Which of
    // the two it is decides what another toggle does and whether closing the window has anything
    // to store.
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::starting);

    auto low = flexFrame ({ 0, 0, 0, 0, 0, 0, 0, 0 });
    auto high = flexFrame ({ 10, 10, 10, 10, 10, 10, 10, 10 });
    glove->processFlexSensorValues (low);
    glove->processFlexSensorValues (high);
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::collecting);

    ui.closeCalibrationWindow();
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::finished);
    const auto stored = glove->getTree()[IDs::CalibrationParameters].toString();
    EXPECT_TRUE (stored.isNotEmpty());
    EXPECT_EQ (ui.getNumOpenWindows(), 0);

    // A calibration closed before any flex data keeps the stored one.
    glove->toggleCalibration();
    // No frame came, so there is no new range to store. The glove goes back to finished because an
    // earlier calibration exists, and its range of 0 to 10 still turns the reading of 5 below into
    // 0.5.
    ui.closeCalibrationWindow();
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::finished);
    EXPECT_EQ (glove->getTree()[IDs::CalibrationParameters].toString(), stored);

    auto mid = flexFrame ({ 5, 5, 5, 5, 5, 5, 5, 5 });
    glove->processFlexSensorValues (mid);
    EXPECT_EQ (glove->getCalibratedFlex (0), 0.5f);
}

TEST_F (GloveBaseTest, CalibrationWithoutDataOnANewGloveGoesBackToIdle)
{
    RecordingDeviceUserInterface ui { *engine };
    glove->toggleCalibration();
    glove->toggleCalibration(); // still starting: no second window
    EXPECT_EQ (ui.getNumOpenWindows(), 1);
    ui.closeCalibrationWindow();
    // There is no earlier calibration to go back to, so the state becomes idle instead of
    // finished, and the parameters in the tree stay empty.
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::idle);
    EXPECT_EQ (glove->getTree()[IDs::CalibrationParameters].toString(), "");
}

TEST_F (GloveBaseTest, CalibrationFinishedBeforeItsWindowClosesIsStoredOnce)
{
    RecordingDeviceUserInterface ui { *engine };
    glove->toggleCalibration();
    auto frame = flexFrame ({ 1, 2, 3, 4, 5, 6, 7, 8 });
    glove->processFlexSensorValues (frame);
    // Data has arrived, so this toggle ends the calibration without waiting for the window. The
    // window is still there, and closing it later must neither start a new calibration nor undo
    // the finished one.
    glove->toggleCalibration(); // collecting: finishes without a window
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::finished);

    ui.closeCalibrationWindow();
    EXPECT_EQ (glove->getCalibrationState(), SensorCalibration::finished);
    EXPECT_EQ (ui.calibrationWindows.size(), 1u);
}

TEST_F (GloveBaseTest, ClosingTheCalibrationWindowOfARemovedGloveDoesNothing)
{
    RecordingDeviceUserInterface ui { *engine };
    glove->toggleCalibration();
    // The window can outlast its glove, so what runs when it closes has to cope with the glove
    // being gone. The calibration is still starting at this point, with nothing stored.
    manager().removeDeviceWithUniqueId (glove->getUniqueId());
    glove.reset();
    EXPECT_TRUE (ui.closeCalibrationWindow());
}
