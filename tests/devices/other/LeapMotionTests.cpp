/*
 * Feeds synthetic hands and camera images to a hand-tracking device and checks the input events,
 * posture state, pictures and status texts that come out. Most tests build a hand pose, send it
 * through a simulated runtime, wait until that runtime has settled, and then drain the device's
 * event queue into a map from input name to values in order of arrival. Draining empties the
 * queue, so each check sees what was queued since the previous drain, while regions, latches and
 * posture history carry over between calls within a test. The allocation test calls the device's
 * receiving methods directly instead.
 */
#include "devices/DeviceIDs.h"
#include "devices/other/LeapMotion.h"
#include "devices/other/LeapMotionIDs.h"
#include "support/AllocationCounter.h"
#include "support/EngineTest.h"
#include "support/LeapHandRecord.h"
#include "support/SimulatedLeapRuntime.h"
#include "support/TestPostureOwner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using synthetic_hands::makeHand;

namespace
{
using Values = std::vector<float>;
using Events = std::map<juce::String, Values>;

constexpr float pi = juce::MathConstants<float>::pi;

// Holds the simulated runtime and up to two devices. The order in SetUp matters: runtime, engine,
// device kind, connection, device.
class LeapMotionTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The simulated runtime has to be in place before the base class sets up, so that nothing
        // started there looks for a real one.
        platformSeams.set<LeapRuntime> (simulated.getRuntime());
        EngineTest::SetUp();
        LeapMotion::registerKind (engine->devices());
        simulated.connect();
        device = addDevice();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // use the device without checking it again.
        ASSERT_NE (device, nullptr);
    }

    void TearDown() override
    {
        // The fixture gives up its shared pointers before the base class tears down, so that they
        // don't keep a device alive beyond the engine it was created in.
        device.reset();
        extra.reset();
        EngineTest::TearDown();
    }

    // Builds the device from a property tree, the way a stored one is described. The cast gives
    // null if the manager returns nothing or a device of another kind. The default mode matches
    // the property's default of 1.
    std::shared_ptr<LeapMotion> addDevice (int handMode = LeapMotion::nearestHand)
    {
        juce::ValueTree node (IDs::DEVICE);
        node.setProperty (IDs::DeviceType, IDs::LeapMotionDevice.toString(), nullptr);
        node.setProperty (IDs::HandToUse, handMode, nullptr);
        return std::dynamic_pointer_cast<LeapMotion> (manager().createDevice (node));
    }

    /** The values queued for each input since the last call, by identifier. */
    static Events takeEvents (LeapMotion& d)
    {
        Events events;
        DeviceInputEvent event;

        // Order is kept within one input but lost between inputs. Looking up a missing name with
        // [] inserts an empty list, so tests that expect silence use count() instead.
        while (d.popEvent (event))
            events[d.getInput (event.inputIndex)->getIdentifier().toString()].push_back (event.value);

        return events;
    }

    /** Sends frames of one hand each and returns what the device queued for them. */
    Events play (std::initializer_list<leapsim::HandPose> frames, LeapMotion* d = nullptr)
    {
        for (const auto& hand : frames)
            simulated.sendHand (hand);

        // Waiting comes before draining: frames reach the device on the connection's thread, and
        // an early drain would miss some and leave them for the next call.
        EXPECT_TRUE (simulated.settle());
        return takeEvents (d != nullptr ? *d : *device);
    }

    // Declared before the devices, so it is destroyed after them.
    SimulatedLeapRuntime simulated;
    std::shared_ptr<LeapMotion> device, extra;
};

/** A training set of two postures over fourteen features, as a classifier stores it. */
juce::String makeTrainingSet()
{
    // The classifier is given a pointer to the owner, so the owner is declared first and outlives
    // it.
    TestPostureOwner owner;
    PostureClassifier classifier (LeapMotion::numFlexInputs, &owner);
    juce::Array<float> features;

    for (int i = 0; i < 5; ++i)
        for (int posture = 0; posture < 2; ++posture)
        {
            features.clearQuick();

            // Posture 0 gets features from 0.25 up to 0.29 and posture 1 from 0.75 down to 0.71
            // over the five rounds, so the two groups vary a little but stay far apart.
            for (int f = 0; f < LeapMotion::numFlexInputs; ++f)
                features.add (posture == 0 ? 0.25f + 0.01f * (float) i : 0.75f - 0.01f * (float) i);

            classifier.setFeatures (features);
            classifier.addExampleOfPosture (posture);
        }

    classifier.train();
    return classifier.getTrainingSetAsBase64();
}

leapsim::HandPose handAt (leapsim::Point palm) { return makeHand (leap::rightHand, palm); }

// The palm stays at one place whatever the velocity, so movement tests depend on the reported
// velocity and not on a change of position between frames.
leapsim::HandPose movingHand (leapsim::Point velocity)
{
    return makeHand (leap::rightHand, { 0, 250, 0 }, 0, velocity);
}
} // namespace

TEST_F (LeapMotionTest, DeclaresItsPropertiesAndInputsWithTheirDefaults)
{
    // A ValueTree is a handle to shared data, so this copy also shows the rename made through the
    // device further down.
    auto tree = device->getTree();
    EXPECT_EQ (tree[IDs::UserDeviceName].toString(), "Leap Motion");
    EXPECT_EQ ((int) tree[IDs::HandToUse], 1);
    EXPECT_EQ (tree[IDs::PostureTrainingSet].toString(), "");

    const char* names[] = { "Fist", "Open Hand", "One Finger Point", "Pinch", "Posture 5", "Posture 6" };

    // Each default name is checked twice, as the stored property and as the name of the matching
    // input, because the two have to agree.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (tree[PostureClassifierOwner::getPostureNameProperty (i)].toString(), names[i]);
        EXPECT_EQ (device->getInput (device->getIndexOfInput (LeapMotion::getPostureInputs()[(size_t) i]))->getName(),
                   names[i]);
    }

    // The total and the fixed indices pin the order of the inputs: fourteen flex inputs at 0 to
    // 13, Pitch directly after them at 14, and the tracking state last at 44.
    EXPECT_EQ (device->getNumInputs(), 45);
    EXPECT_EQ (device->getInput (0)->getIdentifier(), IDs::Thumb1);
    EXPECT_EQ (device->getInput (14)->getName(), "Pitch");
    EXPECT_EQ (device->getInput (device->getIndexOfInput (IDs::PostureState))->getKind(),
               (int) DeviceInputType::QualifierSet);
    EXPECT_EQ (device->getInput (44)->getIdentifier(), IDs::IsTrackingHand);
    EXPECT_EQ (device->getIconName(), "leap-motion");
    EXPECT_EQ (device->getHandLetter(), ' ');

    // Only the six postures have names.
    device->getPostureNameValue (5).setValue ("Sixth");
    EXPECT_EQ (tree[IDs::PostureName6].toString(), "Sixth");
    // Indices start at zero, so 5 is the sixth posture and 6 is the first one out of range, which
    // gives a void value.
    EXPECT_TRUE (device->getPostureNameValue (6).getValue().isVoid());
}

TEST_F (LeapMotionTest, TheHandModePicksTheHandWhereverItIsInTheFrame)
{
    const auto left = makeHand (leap::leftHand, { -200, 100, 0 });
    const auto right = makeHand (leap::rightHand, { 200, 100, 0 });

    // Sets the mode on the live device before sending, so the change has to take effect on the
    // next frame. The palms sit at x -200 and 200, so the position tells which hand was used: 0.0
    // for the left, 1.0 for the right.
    const auto leftToRightOf = [&] (int mode, std::vector<leapsim::HandPose> hands)
    {
        device->getTree().setProperty (IDs::HandToUse, mode, nullptr);
        simulated.sendHands (hands);
        EXPECT_TRUE (simulated.settle());
        auto events = takeEvents (*device);
        return events[IDs::LeftToRightPosition.toString()];
    };

    EXPECT_EQ (leftToRightOf (3, { left, right }), Values { 1.0f });
    // The same 1.0 is expected again although nothing moved: positions are queued for each frame,
    // unlike regions and the tracking state.
    EXPECT_EQ (leftToRightOf (3, { right, left }), Values { 1.0f });
    // Both palms are equally far from the centre, and the expected 0.0 belongs to the left hand,
    // which is listed first.
    EXPECT_EQ (leftToRightOf (1, { left, right }), Values { 0.0f });
    EXPECT_EQ (leftToRightOf (2, { right, left }), Values { 0.0f });
    EXPECT_EQ (device->getHandLetter(), 'L');

    // No hand of the kind: only the tracking state changes.
    device->getTree().setProperty (IDs::HandToUse, 2, nullptr);
    simulated.sendHands ({ right });
    ASSERT_TRUE (simulated.settle());
    EXPECT_EQ (takeEvents (*device), (Events { { "IsTrackingHand", { 0.0f } } }));

    // A mode edited by hand chooses nothing.
    device->getTree().setProperty (IDs::HandToUse, 7, nullptr);
    // Tracking already went to 0 in the step before, so with no hand chosen not even that input
    // changes and the queue stays empty.
    EXPECT_TRUE (play ({ right }).empty());
}

TEST_F (LeapMotionTest, TheFirstFrameSetsTrackingAndEveryRegion)
{
    // An x of 250 is beyond the range and clamps to 1.0, a height of 250 is half way, and a z of 0
    // is the middle. Regions the hand is not in are sent as 0 too, so that mappings start from a
    // known state.
    auto events = play ({ handAt ({ 250, 250, 0 }) });

    EXPECT_EQ (events["IsTrackingHand"], Values { 1.0f });
    EXPECT_EQ (events["LeftToRightPosition"], Values { 1.0f });
    EXPECT_EQ (events["HeightPosition"], Values { 0.5f });
    EXPECT_EQ (events["FrontToBackPosition"], Values { 0.5f });

    for (auto* region : { "RegionFront", "RegionBack", "RegionLeft", "RegionCentre" })
        EXPECT_EQ (events[region], Values { 0.0f }) << region;

    EXPECT_EQ (events["RegionMiddle"], Values { 1.0f });
    EXPECT_EQ (events["RegionRight"], Values { 1.0f });

    // Still in the same regions: they are not sent again.
    events = play ({ handAt ({ 240, 250, 10 }) });
    EXPECT_EQ (events.count ("RegionRight") + events.count ("RegionMiddle") + events.count ("IsTrackingHand"), 0u);
}

TEST_F (LeapMotionTest, PalmPositionsBecomeClampedPositionsAndRegions)
{
    struct Case
    {
        leapsim::Point palm;
        const char* axis;
        float position;
        const char* region;
    };

    // The z axis runs against its input: -200 is the front and gives 1.0, while 200 is the back
    // and gives 0.0.
    const Case cases[] = {
        { { 250, 0, 0 }, "LeftToRightPosition", 1.0f, "RegionRight" },
        { { -200, 0, 0 }, "LeftToRightPosition", 0.0f, "RegionLeft" },
        { { 0, 0, -200 }, "FrontToBackPosition", 1.0f, "RegionFront" },
        { { 0, 0, 200 }, "FrontToBackPosition", 0.0f, "RegionBack" },
        { { 0, 0, 0 }, "FrontToBackPosition", 0.5f, "RegionMiddle" },
        { { 0, 0, 0 }, "LeftToRightPosition", 0.5f, "RegionCentre" },
    };

    for (const auto& c : cases)
    {
        // From a corner, so that the region changes.
        play ({ handAt ({ c.palm.x == 0 ? 1000.0f : -c.palm.x, 0, c.palm.z == 0 ? 1000.0f : -c.palm.z }) });
        auto events = play ({ handAt (c.palm) });
        EXPECT_EQ (events[c.axis], Values { c.position }) << c.region;
        EXPECT_EQ (events[c.region], Values { 1.0f }) << c.region;
    }

    EXPECT_EQ (play ({ handAt ({ 0, 600, 0 }) })["HeightPosition"], Values { 1.0f });
}

TEST_F (LeapMotionTest, PositionsAndPinchThatAreNoNumbersSetNothing)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Uses up the first frame, which sends the tracking state and the regions anyway. Region
    // events in the next call could then only come from the bad frames.
    play ({ handAt ({ 250, 0, 0 }) });

    auto noNumbers = makeHand (leap::rightHand, { nan, nan, nan }, 0, {}, nan, 0.0f);
    // The second frame has a valid x and y, yet no position at all is expected from it: one
    // coordinate that is not a number rules out the whole palm position. Its pinch is valid and
    // still goes out.
    const auto events = play ({ noNumbers, handAt ({ 1, 2, nan }) });

    for (const auto& [input, values] : events)
        for (auto v : values)
            EXPECT_TRUE (std::isfinite (v)) << input;

    EXPECT_EQ (events.at ("Pinch").size(), 1u) << "only the second frame's";

    for (const auto* input : { "LeftToRightPosition", "HeightPosition", "FrontToBackPosition", "RegionLeft",
                               "RegionCentre", "RegionRight", "RegionFront", "RegionMiddle", "RegionBack" })
        EXPECT_EQ (events.count (input), 0u) << input;

    // The next sound frame moves the hand as before.
    EXPECT_EQ (play ({ handAt ({ -200, 0, 0 }) })["RegionLeft"], Values { 1.0f });
}

TEST_F (LeapMotionTest, FastMovementsFireOnceUntilTheHandSlowsDown)
{
    // The limit itself does not count as fast: 300 stays silent and 301 fires.
    auto events = play ({ movingHand ({ 0, 300, 0 }) });
    EXPECT_EQ (events.count ("DrumHitUp"), 0u);

    // Three frames exceed the limit but only two hits are expected, so a slow frame between them
    // does not always release the latch. The strength is speed / 500, clamped to 1: 301 gives
    // 0.602, and 600 would give 1.2.
    events = play ({ movingHand ({ 0, 301, 0 }), movingHand ({ 0, 0, 0 }), movingHand ({ 0, 600, 0 }),
                     movingHand ({ 0, 100, 0 }), movingHand ({ 0, 600, 0 }) });
    ASSERT_EQ (events["DrumHitUp"].size(), 2u);
    EXPECT_NEAR (events["DrumHitUp"][0], 0.602f, 1e-6f);
    EXPECT_EQ (events["DrumHitUp"][1], 1.0f);

    // 400 fires as 0.8, 350 is still over the limit and stays latched, 250 releases the latch, and
    // the second 400 fires again.
    events = play ({ movingHand ({ 400, 0, 0 }), movingHand ({ 350, 0, 0 }), movingHand ({ 250, 0, 0 }),
                     movingHand ({ 400, 0, 0 }) });
    EXPECT_EQ (events["SwipeRightGesture"], (Values { 0.8f, 0.8f }));

    // Straight from one direction into the other: the first latch stays set.
    events = play ({ movingHand ({ 0, 0, -400 }), movingHand ({ 0, 0, 400 }), movingHand ({ 0, 0, -400 }),
                     movingHand ({ 0, -350, 0 }) });
    EXPECT_EQ (events["SwipeForwardsGesture"], Values { 0.8f });
    EXPECT_EQ (events["SwipeBackwardsGesture"], Values { 0.8f });
    EXPECT_EQ (events["DrumHitDown"], Values { 0.7f });
    EXPECT_EQ (events.count ("SwipeLeftGesture"), 0u);
}

TEST_F (LeapMotionTest, PinchFollowsAndGrabHoldsFromThreeQuarters)
{
    const auto grabbing = [] (float pinch, float grab) {
        return makeHand (leap::rightHand, { 0, 200, 0 }, 0, {}, pinch, grab);
    };

    // Pinch passes through unchanged, while grab becomes 0 or 1 with 0.75 itself counting as held.
    // The repeated 1.0 shows that a held grab is queued for each frame.
    auto events = play ({ grabbing (0.25f, 0.74f), grabbing (0.5f, 0.75f), grabbing (1.0f, 1.0f) });
    EXPECT_EQ (events["Pinch"], (Values { 0.25f, 0.5f, 1.0f }));
    EXPECT_EQ (events["Grab"], (Values { 0.0f, 1.0f, 1.0f }));
}

TEST_F (LeapMotionTest, OrientationAndPalmDirectionFollowTheQuaternion)
{
    const auto turned = [] (leapsim::Turn q) { return makeHand (leap::rightHand, { 0, 200, 0 }, 0, {}, 0, 0, q); };
    // Quaternions carry the sine and cosine of half the angle, and for a quarter turn that is 45
    // degrees, where both equal the root of 0.5.
    const auto s = std::sqrt (0.5f);

    // The identity, unnormalised: 0.5 everywhere and the palm down.
    auto events = play ({ turned ({ 0, 0, 0, 3 }) });
    EXPECT_EQ (events["Pitch"], Values { 0.5f });
    EXPECT_EQ (events["Roll"], Values { 0.5f });
    EXPECT_EQ (events["Yaw"], Values { 0.5f });
    EXPECT_EQ (events["PalmDown"], Values { 1.0f });
    EXPECT_EQ (events["PalmLeft"], Values { 0.0f });

    // A quarter turn about z: roll 0.25 still counts as palm down; the other way 0.75 too.
    events = play ({ turned ({ 0, 0, s, s }), turned ({ 0, 0, -s, s }) });
    ASSERT_EQ (events["Roll"].size(), 2u);
    // A full turn spans 1, so 90 degrees moves roll by 0.25 to either side of the resting 0.5.
    EXPECT_NEAR (events["Roll"][0], 0.25f, 1e-6f);
    EXPECT_NEAR (events["Roll"][1], 0.75f, 1e-6f);

    // Half a turn: the palm faces up, past the left limit.
    events = play ({ turned ({ 0, 0, 1, 0 }) });
    EXPECT_EQ (events["PalmLeft"], Values { 1.0f });
    EXPECT_EQ (events["PalmDown"], Values { 0.0f });
}

TEST_F (LeapMotionTest, BentFingersGiveFlexFromZeroToOne)
{
    struct Case
    {
        float bend;
        float flex;
    };

    // Flex is the bend divided by a right angle, clamped to 1: pi / 4 gives 0.5, and 2.5 radians
    // would give about 1.59.
    for (const auto& c :
         { Case { 0.0f, 0.0f }, Case { pi / 4.0f, 0.5f }, Case { pi / 2.0f, 1.0f }, Case { 2.5f, 1.0f } })
    {
        auto events = play ({ makeHand (leap::rightHand, { 0, 200, 0 }, c.bend) });

        for (const auto& input : LeapMotion::getFlexInputs())
        {
            ASSERT_EQ (events[input.toString()].size(), 1u) << input.toString();
            EXPECT_NEAR (events[input.toString()][0], c.flex, 1e-5f) << input.toString() << " bend " << c.bend;
        }
    }

    // Joints without length: flex 1.
    auto flat = makeHand (leap::rightHand, { 0, 200, 0 });
    // With all points at the origin the bones have no direction to measure an angle between. The
    // result still has to be a definite number.
    for (auto& digit : flat.joints)
        for (auto& point : digit)
            point = {};

    EXPECT_EQ (play ({ flat })["Index2"], Values { 1.0f });
}

TEST_F (LeapMotionTest, TrainedPosturesAreRecognisedFromTheFingers)
{
    auto& classifier = device->getPostureClassifier();
    const auto fist = makeHand (leap::rightHand, { 0, 200, 0 }, 1.4f);
    const auto open = makeHand (leap::rightHand, { 0, 200, 0 }, 0.05f);

    for (int i = 0; i < 5; ++i)
    {
        // The example is taken from the features of the latest frame, so the hand has to be played
        // and settled before it is recorded.
        play ({ fist });
        classifier.addExampleOfPosture (0);
        play ({ open });
        classifier.addExampleOfPosture (1);
    }

    classifier.train();
    ASSERT_TRUE (classifier.isTrained());
    // Training also writes the set into the device's tree, where it is stored with the other
    // properties.
    EXPECT_TRUE (device->getTree()[IDs::PostureTrainingSet].toString().isNotEmpty());

    // Two frames in a row agree before a posture is reported.
    auto events = play ({ fist, fist, fist });
    EXPECT_EQ (events["PostureState"], Values { 0.0f });
    EXPECT_EQ (events["Posture1"], Values { 1.0f });
    EXPECT_EQ (events["Posture2"], Values { 0.0f });

    // The first open frame disagrees with the fist before it: no posture, then the open hand.
    events = play ({ open, open });
    EXPECT_EQ (events["PostureState"], (Values { -1.0f, 1.0f }));
    // Posture inputs are sent again with each change of the state, even at the same value, hence
    // two zeros here.
    EXPECT_EQ (events["Posture1"], (Values { 0.0f, 0.0f }));
    EXPECT_EQ (events["Posture2"], (Values { 0.0f, 1.0f }));
}

TEST_F (LeapMotionTest, RenamingAPostureRenamesItsInput)
{
    device->getTree().setProperty (IDs::PostureName3, "Claw", nullptr);
    // Read straight after the property is set, without settling, so the input's name has to follow
    // at once.
    EXPECT_EQ (device->getInput (device->getIndexOfInput (IDs::Posture3))->getName(), "Claw");
}

TEST_F (LeapMotionTest, ImportingAPresetKeepsWhatThePresetDoesNotCarry)
{
    auto tree = device->getTree();
    tree.setProperty (IDs::PostureName1, "Mine", nullptr);
    tree.setProperty (IDs::PostureName4, "Also mine", nullptr);
    // Not a usable training set, only a marker that shows whether the import overwrote the
    // property.
    tree.setProperty (IDs::PostureTrainingSet, "trained", nullptr);

    // No training: the performer's set and names stay.
    juce::ValueTree untrained (IDs::DEVICE);
    untrained.setProperty (IDs::PostureName1, "Fist", nullptr);
    untrained.setProperty (IDs::PostureTrainingSet, "", nullptr);
    device->importFromPresetDevice (untrained);
    EXPECT_EQ (tree[IDs::PostureName1].toString(), "Mine");
    EXPECT_EQ (tree[IDs::PostureTrainingSet].toString(), "trained");

    // Training: its set and the names it has; the name it lacks stays.
    const auto text = makeTrainingSet();
    juce::ValueTree trained (IDs::DEVICE);
    trained.setProperty (IDs::PostureName1, "Rock", nullptr);
    trained.setProperty (IDs::PostureTrainingSet, text, nullptr);
    device->importFromPresetDevice (trained);
    EXPECT_EQ (tree[IDs::PostureName1].toString(), "Rock");
    EXPECT_EQ (tree[IDs::PostureName4].toString(), "Also mine");
    EXPECT_EQ (tree[IDs::PostureTrainingSet].toString(), text);
    EXPECT_EQ (device->getInput (device->getIndexOfInput (IDs::Posture1))->getName(), "Rock");
    EXPECT_TRUE (device->getPostureClassifier().isTrained());
}

TEST_F (LeapMotionTest, CameraImagesOfOneBytePerPixelAreHandedToTheViews)
{
    EXPECT_EQ (device->getCameraImage (0), nullptr);

    // Twelve bytes are two per pixel for a picture of 3 by 2. Such an image is ignored, so there
    // is still no picture afterwards.
    const std::uint8_t wide[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    simulated.control.pushImage (2, 3, 2, wide, wide);
    ASSERT_TRUE (simulated.settle());
    EXPECT_EQ (device->getCameraImage (0), nullptr);

    const std::uint8_t first[] = { 10, 20, 30, 40, 50, 60 }, second[] = { 1, 2, 3, 4, 5, 6 };
    simulated.control.pushImage (1, 3, 2, first, second);
    ASSERT_TRUE (simulated.settle());

    for (int camera = 0; camera < 2; ++camera)
    {
        const auto picture = device->getCameraImage (camera);
        ASSERT_NE (picture, nullptr);
        EXPECT_EQ (picture->width, 3);
        EXPECT_EQ (picture->height, 2);
        EXPECT_EQ (picture->grey, camera == 0 ? std::vector<std::uint8_t> (first, first + 6)
                                              : std::vector<std::uint8_t> (second, second + 6));
    }

    // Nothing new: the same pictures again.
    EXPECT_EQ (device->getCameraImage (1)->grey[5], 6);
    EXPECT_EQ (device->getCameraImage (2), nullptr);
}

TEST_F (LeapMotionTest, TwoDevicesShareTheConnectionOneHandEach)
{
    extra = addDevice (LeapMotion::leftHandOnly);
    device->getTree().setProperty (IDs::HandToUse, (int) LeapMotion::rightHandOnly, nullptr);

    simulated.sendHands ({ makeHand (leap::leftHand, { -200, 100, 0 }), makeHand (leap::rightHand, { 200, 100, 0 }) });
    ASSERT_TRUE (simulated.settle());

    EXPECT_EQ (takeEvents (*device)["LeftToRightPosition"], Values { 1.0f });
    EXPECT_EQ (takeEvents (*extra)["LeftToRightPosition"], Values { 0.0f });
    // Searching from the front and from the back finds the same place, so the call log does not
    // hold a second connection.
    EXPECT_EQ (simulated.getCalls().find ("LeapCreateConnection"), simulated.getCalls().rfind ("LeapCreateConnection"));
}

TEST_F (LeapMotionTest, FramesAndImagesAllocateNothingOnceRunning)
{
    std::vector<leap::Hand> hands { toHandRecord (makeHand (leap::leftHand, { -100, 200, 0 }, 0.3f)),
                                    toHandRecord (
                                        makeHand (leap::rightHand, { 100, 200, 0 }, 0.6f, { 400, -400, 400 })) };
    leap::TrackingEvent frame;
    frame.numHands = 2;
    // The frame only points into the vector, which has to stay alive and keep its size. In return,
    // changes to the hands below reach the device without rebuilding the frame.
    frame.hands = hands.data();

    std::vector<std::uint8_t> pixels (64 * 24, 7);
    leap::ImageEvent images;

    for (auto& image : images.images)
    {
        image.properties.bytesPerPixel = 1;
        image.properties.width = 64;
        image.properties.height = 24;
        image.data = pixels.data();
    }

    // The first image sizes the hand-over; the first frame sets the regions.
    device->trackingFrameReceived (&frame);
    device->imageReceived (&images);
    takeEvents (*device);

    // Counting starts after the warm-up and its drain, since takeEvents() builds a map and strings
    // of its own. The loop below empties the queue with popEvent() for the same reason.
    const testing_support::ScopedAllocationCounter allocations;

    for (int i = 0; i < 20; ++i)
    {
        // The palm goes from -200 to 180 in steps of 20 and its speed cycles through 0, 300 and
        // 600, so the measured frames are not all alike.
        hands[1].palm.position.x = (float) (i * 20 - 200);
        hands[1].palm.velocity.y = (float) ((i % 3) * 300);
        device->trackingFrameReceived (&frame);
        device->imageReceived (&images);

        DeviceInputEvent event;
        while (device->popEvent (event)) {}
    }

    EXPECT_EQ (allocations.getNumAllocations(), 0u);
}

TEST_F (LeapMotionTest, AServiceThatStopsOrDoesNotAnswerIsNamedOnTheDeviceUntilItAnswers)
{
    ASSERT_TRUE (simulated.settle());
    // Two waits are needed: the first lets the simulated runtime finish, and this one lets the
    // engine handle what came of it.
    settle();
    EXPECT_EQ (device->getConnectionProblem(), "") << "the service answered";

    // The runtime is installed, but its service stops: the device says so, where its tile and the log show it.
    simulated.connect (false);
    ASSERT_TRUE (simulated.settle());
    settle();
    const auto lost = device->getConnectionProblem();
    EXPECT_TRUE (lost.contains ("hand-tracking service") && lost.contains ("stopped")) << lost;

    // A device made meanwhile is given its time to hear the service, then says it does not answer.
    extra = addDevice();
    ASSERT_NE (extra, nullptr);
    // Tests both sides of the limit: one millisecond short of the wait the device still reports
    // nothing, and the last millisecond brings the message. It differs from the first device's
    // text because this one never heard the service at all.
    advance (LeapMotion::serviceAnswerWaitMs - 1);
    EXPECT_EQ (extra->getConnectionProblem(), "");
    advance (1);
    const auto silent = extra->getConnectionProblem();
    EXPECT_TRUE (silent.contains ("hand-tracking service") && silent.contains ("does not answer")) << silent;

    // Back: both say nothing more.
    simulated.connect();
    ASSERT_TRUE (simulated.settle());
    settle();
    EXPECT_EQ (device->getConnectionProblem(), "");
    EXPECT_EQ (extra->getConnectionProblem(), "");
}
