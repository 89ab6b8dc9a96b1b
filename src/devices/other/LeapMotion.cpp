/*
 * Turns the hand frames and camera images of the runtime connection into input values, a posture
 * and pictures for the views. trackingFrameReceived picks one hand and passes it through
 * orientation, position, motion and fingers in turn, each writing inputs by fixed index. Finger
 * angles also go to the posture classifier. Camera images take a separate path: imageReceived
 * publishes them through a two-slot exchange and getCameraImage collects them. Service changes are
 * posted to the message thread, where they set or clear the connection problem. The inputs and the
 * feature array must exist before the device is registered as a listener.
 */
#include "devices/other/LeapMotion.h"

#include "core/Clock.h"
#include "core/DeviceEventSignal.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/orientation/Quaternion.h"
#include "devices/orientation/RotationMatrix.h"
#include "devices/other/LeapMotionIDs.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
// The inputs' indexes, in the order the constructor adds them.
constexpr int firstFlexInput = 0;
// The frame handlers write by these numbers without looking anything up, so adding or moving an
// input in buildInputs means renumbering here. The 14 flex inputs take 0 to 13, which is why pitch
// starts at 14.
constexpr int pitchInput = 14, rollInput = 15, yawInput = 16;
constexpr int heightInput = 17, frontToBackInput = 18, leftToRightInput = 19;
constexpr int palmDownInput = 20, palmLeftInput = 21, palmRightInput = 22;
constexpr int drumHitUpInput = 23, drumHitDownInput = 24;
constexpr int swipeLeftInput = 25, swipeRightInput = 26, swipeForwardsInput = 27, swipeBackwardsInput = 28;
constexpr int pinchInput = 29, grabInput = 30;
constexpr int firstPostureInput = 31, postureStateInput = 37;
constexpr int regionFrontInput = 38, regionMiddleInput = 39, regionBackInput = 40;
constexpr int regionLeftInput = 41, regionCentreInput = 42, regionRightInput = 43;
constexpr int isTrackingHandInput = 44;

constexpr float gestureSpeed = 300.0f;     // mm/s a palm must exceed for a drum hit or swipe
constexpr float fullGestureSpeed = 500.0f; // mm/s that gives a full-strength one
// The threshold itself counts as a grab: 0.75 sets the qualifier, 0.74 clears it.
constexpr float grabThreshold = 0.75f;

// Used twice: as the defaults of the name properties and as the first names of the posture inputs,
// which renamePosture replaces with the names in the tree.
const char* const defaultPostureNames[LeapMotion::numPostures] = { "Fist",  "Open Hand", "One Finger Point",
                                                                   "Pinch", "Posture 5", "Posture 6" };

// buildInputs pairs these with getFlexInputs by index, so both lists must keep the same order.
const char* const flexNames[LeapMotion::numFlexInputs] = { "Thumb 1",  "Thumb 2",  "Index 1",  "Index 2", "Index 3",
                                                           "Middle 1", "Middle 2", "Middle 3", "Ring 1",  "Ring 2",
                                                           "Ring 3",   "Little 1", "Little 2", "Little 3" };

/** The angle at b between a and c, in radians; 0 where a segment has no length. */
double jointAngle (const leap::Vector& a, const leap::Vector& b, const leap::Vector& c) noexcept
{
    // Both vectors point away from b, so a straight joint has them opposite each other and
    // measures π, not 0.
    const double ux = (double) b.x - a.x, uy = (double) b.y - a.y, uz = (double) b.z - a.z;
    const double vx = (double) b.x - c.x, vy = (double) b.y - c.y, vz = (double) b.z - c.z;
    const auto lengths = std::sqrt (ux * ux + uy * uy + uz * uz) * std::sqrt (vx * vx + vy * vy + vz * vz);

    // Written as a negated comparison so that a NaN length is turned away along with zero, before
    // the division.
    if (! (lengths > 0.0))
        return 0.0;

    const auto cosine = (ux * vx + uy * vy + uz * vz) / lengths;
    return cosine >= -1.0 && cosine <= 1.0 ? std::acos (cosine) : 0.0;
}

/** 0.25 for a straight joint (π), 0.75 for one bent by 90 degrees or more. */
float jointValue (double angle) noexcept
{
    // Maps π to 0 and π/2 to 1, then squeezes that into 0.25 to 0.75. A joint at 135 degrees gives
    // 1 - (1.5 - 1) = 0.5, which becomes 0.5 * 0.5 + 0.25 = 0.5. Angles below 90 degrees are
    // clamped to 0.75.
    const auto value =
        juce::jlimit (0.0, 1.0, 1.0 - (2.0 * angle / juce::MathConstants<double>::pi - 1.0)) * 0.5 + 0.25;
    // NaN fails both comparisons inside jlimit and comes through unchanged, so it is caught here
    // and reads as a straight joint.
    return std::isnan (value) ? 0.25f : (float) value;
}

// Splits 0 to 1 into thirds: 0.5 gives 1, while 1.0 gives 3 and needs the clamp to stay in region
// 2.
int regionOf (float position) noexcept { return juce::jlimit (0, 2, (int) std::floor (position * 3.0f)); }
} // namespace

//==============================================================================
class LeapMotion::ServiceWait final : public ClockTimer
{
public:
    // Waits once for the service's first answer. The callback stops the timer before it calls the
    // owner, so the check runs a single time; the object itself stays until the owner drops it. It
    // holds the owner by reference and must not outlive it.
    explicit ServiceWait (LeapMotion& o) : ClockTimer (o.getClock()), owner (o) { startTimer (serviceAnswerWaitMs); }
    ~ServiceWait() override { stopTimer(); }

    void timerCallback() override
    {
        stopTimer();
        owner.checkServiceAnswered();
    }

private:
    LeapMotion& owner;
};

namespace
{
// serviceStateChanged recognises these two texts by comparing them with the current problem, so
// they must be sent unaltered.
const char* const serviceSilentProblem = "The hand-tracking service does not answer (is it running?), so this hand "
                                         "tracker receives nothing until it does.";
const char* const serviceLostProblem = "The hand-tracking service has stopped, so this hand tracker receives nothing "
                                       "until it runs again.";
} // namespace

LeapMotion::LeapMotion (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::LeapMotionDevice, "Leap Motion")
{
    declareProperty (IDs::PostureTrainingSet, juce::String());
    declareProperty (IDs::HandToUse, (int) nearestHand);

    for (int i = 0; i < numPostures; ++i)
        declareProperty (getPostureNameProperty (i), defaultPostureNames[i]);

    // Inputs and features come before addListener, because a frame may arrive on the runtime
    // thread as soon as the device is registered, and setFingers writes into the array without
    // growing it.
    buildInputs();
    features.resize (numFlexInputs);

    auto& api = deviceManager.getEngine().service<LeapMotionAPI>();
    api.start();
    runtimeConnection = &api;
    // Registered before the service's state is asked below, so that a change arriving in between
    // still reaches the device through the mailbox.
    api.addListener (this);

    // Three cases: no connection is reported at once, a connection without an answer gets
    // serviceAnswerWaitMs to produce one, and an answering service needs nothing.
    if (! api.isServiceConnected())
        sendConnectionProblem ("The hand-tracking service cannot be reached (is it installed and running?), so "
                               "this hand tracker receives nothing.");
    else if (! api.isServiceAnswering())
        serviceWait = std::make_unique<ServiceWait> (*this);

    // Comes last because applying the tree's posture names needs the posture inputs to exist.
    setTree (deviceTree);
}

LeapMotion::~LeapMotion()
{
    // After this no frame reaches the device, so nothing below is touched from the runtime thread.
    if (auto* api = runtimeConnection.get())
        api->removeListener (this);

    serviceWait = nullptr;

    // Keeps getCameraImage out while the pictures are released. A view that still holds a shared
    // pointer keeps its picture alive.
    const std::lock_guard<std::mutex> lock (cameraExchange.readerLock);
    cameraImages[0].reset();
    cameraImages[1].reset();
}

void LeapMotion::connectionStateChanged (bool connected) { serviceStates.post (connected); }

void LeapMotion::serviceStateChanged (bool connected)
{
    // An answer ends the wait, so the silent-service message can no longer appear late.
    if (connected)
    {
        serviceWait = nullptr;

        // Just the two messages about a silent or stopped service are withdrawn; a problem with
        // any other text stays in place.
        if (getConnectionProblem() == serviceSilentProblem || getConnectionProblem() == serviceLostProblem)
            sendConnectionProblem ({});

        return;
    }

    sendConnectionProblem (serviceLostProblem);
}

void LeapMotion::checkServiceAnswered()
{
    // The state is asked afresh, since the service may have answered, or the connection object may
    // have gone, while the timer ran.
    auto* api = runtimeConnection.get();

    if (api != nullptr && api->isServiceConnected() && ! api->isServiceAnswering())
        sendConnectionProblem (serviceSilentProblem);
}

DeviceKind LeapMotion::kind() { return { IDs::LeapMotionDevice, "Leap Motion", creator() }; }

const std::array<juce::Identifier, LeapMotion::numFlexInputs>& LeapMotion::getFlexInputs()
{
    // The order must match the one in which setFingers fills the features: two thumb joints, then
    // three for each of the other fingers, 2 + 4 * 3 = 14.
    static const std::array<juce::Identifier, numFlexInputs> inputs {
        IDs::Thumb1,  IDs::Thumb2, IDs::Index1, IDs::Index2, IDs::Index3,  IDs::Middle1, IDs::Middle2,
        IDs::Middle3, IDs::Ring1,  IDs::Ring2,  IDs::Ring3,  IDs::Little1, IDs::Little2, IDs::Little3
    };

    return inputs;
}

const std::array<juce::Identifier, LeapMotion::numPostures>& LeapMotion::getPostureInputs()
{
    static const std::array<juce::Identifier, numPostures> inputs { IDs::Posture1, IDs::Posture2, IDs::Posture3,
                                                                    IDs::Posture4, IDs::Posture5, IDs::Posture6 };
    return inputs;
}

const char* LeapMotion::getDefaultPostureName (int posture)
{
    // An index outside 0 to 5 gives an empty string instead of reading past the table.
    return juce::isPositiveAndBelow (posture, numPostures) ? defaultPostureNames[posture] : "";
}

void LeapMotion::buildInputs()
{
    // The order of the calls below fixes the input indexes. A new input in the middle shifts those
    // after it, so the constants at the top and numInputs must change with it.
    constexpr auto event = (int) DeviceInputType::Event;
    constexpr auto qualifier = (int) DeviceInputType::Qualifier;
    constexpr auto movement = (int) DeviceInputType::Movement;

    const auto flex = addInputGroup ("Flex");

    for (int i = 0; i < numFlexInputs; ++i)
        addInputToGroup (flex, getFlexInputs()[(size_t) i], flexNames[i], movement);

    const auto orientation = addInputGroup ("Orientation");
    addInputToGroup (orientation, IDs::Pitch, {}, movement);
    addInputToGroup (orientation, IDs::Roll, {}, movement);
    addInputToGroup (orientation, IDs::Yaw, {}, movement);

    const auto position = addInputGroup ("Hand Position");
    addInputToGroup (position, IDs::HeightPosition, "Height", movement);
    addInputToGroup (position, IDs::FrontToBackPosition, "Front-to-Back", movement);
    addInputToGroup (position, IDs::LeftToRightPosition, "Left-to-Right", movement);

    const auto tilt = addInputGroup ("Hand Tilt");
    addInputToGroup (tilt, IDs::PalmDown, "Palm Down", qualifier);
    addInputToGroup (tilt, IDs::PalmLeft, "Palm Left", qualifier);
    addInputToGroup (tilt, IDs::PalmRight, "Palm Right", qualifier);

    const auto drumHits = addInputGroup ("Drum Hits");
    addInputToGroup (drumHits, IDs::DrumHitUp, "Drum Hit Up", event);
    addInputToGroup (drumHits, IDs::DrumHitDown, "Drum Hit Down", event);

    const auto gestures = addInputGroup ("Gestures");
    addInputToGroup (gestures, IDs::SwipeLeftGesture, "Swipe Left", event);
    addInputToGroup (gestures, IDs::SwipeRightGesture, "Swipe Right", event);
    addInputToGroup (gestures, IDs::SwipeForwardsGesture, "Swipe Forwards", event);
    addInputToGroup (gestures, IDs::SwipeBackwardsGesture, "Swipe Backwards", event);
    addInputToGroup (gestures, IDs::Pinch, "Pinch Amount", movement);
    addInputToGroup (gestures, IDs::Grab, "Grab", qualifier);

    const auto postures = addInputGroup ("Posture");

    for (int i = 0; i < numPostures; ++i)
        addInputToGroup (postures, getPostureInputs()[(size_t) i], defaultPostureNames[i], qualifier);

    addInput (IDs::PostureState, "Posture State");

    const auto regions = addInputGroup ("Regions");
    addInputToGroup (regions, IDs::RegionFront, "Front", qualifier);
    addInputToGroup (regions, IDs::RegionMiddle, "Middle", qualifier);
    addInputToGroup (regions, IDs::RegionBack, "Back", qualifier);
    addInputToGroup (regions, IDs::RegionLeft, "Left", qualifier);
    addInputToGroup (regions, IDs::RegionCentre, "Centre", qualifier);
    addInputToGroup (regions, IDs::RegionRight, "Right", qualifier);

    const auto tracking = addInputGroup ("Tracking");
    addInputToGroup (tracking, IDs::IsTrackingHand, "Is Tracking Hand", qualifier);

    // These debug checks cover the total and the last index. Two inputs swapped in the middle
    // would pass both, so that order has to be kept by hand.
    jassert (getNumInputs() == numInputs);
    jassert (getIndexOfInput (IDs::IsTrackingHand) == isTrackingHandInput);
}

//==============================================================================
const leap::Hand* LeapMotion::chooseHand (const leap::TrackingEvent& frame) const noexcept
{
    if (frame.numHands == 0 || frame.hands == nullptr)
        return nullptr;

    // Read once, so that a change of HandToUse from the message thread cannot mix two modes within
    // one frame.
    const auto mode = handMode.load();

    // Takes the first hand in the frame's list; no distances are compared here.
    if (mode == nearestHand)
        return frame.hands;

    // HandToUse comes from the tree unchecked. A value outside 1 to 3, such as 0, follows no hand.
    if (mode != leftHandOnly && mode != rightHandOnly)
        return nullptr;

    const auto kind = mode == leftHandOnly ? leap::leftHand : leap::rightHand;

    for (std::uint32_t i = 0; i < frame.numHands; ++i)
        if (frame.hands[i].type == kind)
            return frame.hands + i;

    return nullptr;
}

void LeapMotion::trackingFrameReceived (const leap::TrackingEvent* frame)
{
    // A frame's inputs wake the device thread once.
    const DeviceEventSignal::Batch oneWake;

    // A null frame is handled like one without a suitable hand, so it also clears the tracking
    // input.
    const auto* hand = frame != nullptr ? chooseHand (*frame) : nullptr;
    const auto state = hand != nullptr ? 1 : 0;

    // The input is written just when the state flips. A separate load and store are enough because
    // this thread is the sole writer.
    if (state != trackingState.load())
    {
        trackingState.store (state);
        setInputValueInt (isTrackingHandInput, state);
    }

    // Without a hand the other inputs keep their last values, and the gesture latches and regions
    // stay as they were.
    if (hand == nullptr)
        return;

    setOrientation (*hand);
    setPosition (*hand);

    if (std::isfinite (hand->pinchStrength))
        setInputValueFloat (pinchInput, hand->pinchStrength);

    // A NaN strength fails the comparison and counts as no grab.
    setInputValueInt (grabInput, hand->grabStrength >= grabThreshold ? 1 : 0);
    setMotion (*hand);
    setFingers (*hand);
}

void LeapMotion::setOrientation (const leap::Hand& hand) noexcept
{
    const auto& o = hand.palm.orientation;
    const auto m = RotationMatrix::fromQuaternion (Quaternion (o.w, o.x, o.y, o.z));

    constexpr double inverseTwoPi = 0.15915494309189535;
    // Rounding can push the element slightly past 1, which would make the square root below NaN.
    // At exactly 1 or -1 the quotient is infinite and the arctangent still gives a quarter turn,
    // so yaw ends at 0 or 1.
    const auto m20 = juce::jlimit (-1.0, 1.0, (double) m.m20);

    // All three angles are scaled so that no rotation reads 0.5. Pitch and roll cover a full turn,
    // so 90 degrees moves them by 0.25; yaw covers half a turn, so 90 degrees moves it by 0.5.
    const auto pitch = (float) (1.0 - (std::atan2 ((double) m.m21, (double) m.m22) * inverseTwoPi + 0.5));
    const auto roll = (float) (1.0 - (0.5 - std::atan2 ((double) m.m10, (double) m.m00) * inverseTwoPi));
    const auto yaw =
        (float) (1.0 - (0.5 + std::atan (m20 / std::sqrt (1.0 - m20 * m20)) / juce::MathConstants<double>::pi));

    setInputValueFloat (pitchInput, pitch);
    setInputValueFloat (rollInput, roll);
    setInputValueFloat (yawInput, yaw);

    // Rolled one way the palm faces right, the other way left; in between, down.
    const auto facing = roll < 0.25f ? palmRightInput : (roll > 0.75f ? palmLeftInput : palmDownInput);

    // Exactly one of the three is on after each pass. A roll of exactly 0.25 or 0.75 still counts
    // as palm down.
    for (auto input : { palmDownInput, palmLeftInput, palmRightInput })
        setInputValueInt (input, input == facing ? 1 : 0);
}

void LeapMotion::setPosition (const leap::Hand& hand) noexcept
{
    const auto& p = hand.palm.position;

    // A position that is no number would pass the clamps and pick a region at random: the hand stays where it was.
    if (! (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.z)))
        return;

    // Height spans 0 to 500 and the other two axes -200 to 200, with clamping outside.
    // Front-to-back is inverted so that the front is 1: z = -100 gives 1 - 100 / 400 = 0.75.
    const auto height = juce::jlimit (0.0f, 1.0f, p.y / 500.0f);
    const auto frontToBack = 1.0f - juce::jlimit (0.0f, 1.0f, (p.z + 200.0f) / 400.0f);
    const auto leftToRight = juce::jlimit (0.0f, 1.0f, (p.x + 200.0f) / 400.0f);

    setInputValueFloat (heightInput, height);
    setInputValueFloat (frontToBackInput, frontToBack);
    setInputValueFloat (leftToRightInput, leftToRight);

    // The stored region starts at -1, which matches none, so the first valid position writes all
    // three inputs. Later ones write just on a change. A value of 0.75 falls in region 2, the
    // front.
    if (const auto region = regionOf (frontToBack); region != frontToBackRegion)
    {
        setInputValueInt (regionFrontInput, region == 2 ? 1 : 0);
        setInputValueInt (regionMiddleInput, region == 1 ? 1 : 0);
        setInputValueInt (regionBackInput, region == 0 ? 1 : 0);
        frontToBackRegion = region;
    }

    if (const auto region = regionOf (leftToRight); region != leftToRightRegion)
    {
        setInputValueInt (regionLeftInput, region == 0 ? 1 : 0);
        setInputValueInt (regionCentreInput, region == 1 ? 1 : 0);
        setInputValueInt (regionRightInput, region == 2 ? 1 : 0);
        leftToRightRegion = region;
    }
}

void LeapMotion::setMotion (const leap::Hand& hand) noexcept
{
    // A fast movement fires once, and again only after the palm slowed down in that direction.
    const auto axis = [this] (float v, bool& positiveLatch, bool& negativeLatch, int positiveInput, int negativeInput)
    {
        // Zero belongs to neither direction, so it leaves both latches alone.
        if (v == 0.0f)
            return;

        auto& latch = v > 0.0f ? positiveLatch : negativeLatch;
        const auto speed = std::abs (v);

        // Speeds of 600, 400, 200 and 400 in one direction fire at the first with 600 / 500 capped
        // to 1, stay quiet at the second, release the latch at the third and fire again at the
        // fourth with 0.8. Strength therefore lies between 0.6 and 1.
        if (speed > gestureSpeed && ! latch)
        {
            setInputValueFloat (v > 0.0f ? positiveInput : negativeInput, juce::jmin (1.0f, speed / fullGestureSpeed));
            latch = true;
        }
        else if (speed <= gestureSpeed && latch)
        {
            latch = false;
        }
    };

    const auto& v = hand.palm.velocity;
    // Each direction has its own latch, so an up hit followed by a fast down movement fires both.
    axis (v.y, latchUp, latchDown, drumHitUpInput, drumHitDownInput);
    axis (v.x, latchRight, latchLeft, swipeRightInput, swipeLeftInput);
    // Positive z is backwards, in line with setPosition, where a larger z lies further back.
    axis (v.z, latchBackwards, latchForwards, swipeBackwardsInput, swipeForwardsInput);
}

void LeapMotion::setFingers (const leap::Hand& hand)
{
    int feature = 0;

    for (int d = 0; d < 5; ++d)
    {
        const auto& bones = hand.digits[d].bones;
        // Four bones joined end to end give five points, of which the inner ones, 1 to 3, have a
        // neighbour on both sides and so an angle.
        const leap::Vector p[5] = { bones[0].prevJoint, bones[0].nextJoint, bones[1].nextJoint, bones[2].nextJoint,
                                    bones[3].nextJoint };

        // The thumb's first joint is not used.
        for (int joint = d == 0 ? 2 : 1; joint <= 3; ++joint)
            features.setUnchecked (feature++, jointValue (jointAngle (p[joint - 1], p[joint], p[joint + 1])));
    }

    postureClassifier.setFeatures (features);

    // The posture inputs are touched just when the classifier reports a change. A result that is
    // not an index from 0 to 5 turns all six off, while the state input receives the number as it
    // is.
    if (const auto posture = postureClassifier.classifyCurrentFeatures(); posture != PostureClassifier::unchanged)
    {
        for (int i = 0; i < numPostures; ++i)
            setInputValueInt (firstPostureInput + i, posture == i ? 1 : 0);

        setInputValueInt (postureStateInput, posture);
    }

    // The classifier works with 0.25 to 0.75; the inputs get the same values stretched to 0 for
    // straight and 1 for bent by 90 degrees or more.
    for (int i = 0; i < numFlexInputs; ++i)
        setInputValueFloat (firstFlexInput + i, (features.getUnchecked (i) - 0.25f) * 2.0f);
}

//==============================================================================
void LeapMotion::imageReceived (const leap::ImageEvent* event)
{
    if (event == nullptr)
        return;

    // Staging belongs to the runtime thread, so gathering both images here needs no
    // synchronisation and keeps the time in the shared slot short.
    auto& staging = cameraExchange.staging;

    for (int c = 0; c < 2; ++c)
    {
        const auto& image = event->images[c];

        // A skipped camera keeps its earlier bytes in staging, and those are published again with
        // the other camera's new ones.
        if (image.properties.bytesPerPixel != 1 || image.data == nullptr)
            continue;

        const auto w = (int) image.properties.width, h = (int) image.properties.height;
        const auto size = (size_t) image.properties.width * image.properties.height;

        // The byte count is compared too because both cameras share one width and height: once
        // camera 0 has set them, camera 1 matches although its own buffer is still empty.
        if (w != staging.width || h != staging.height || staging.bytes[c].size() != size)
        {
            staging.width = w;
            staging.height = h;
            staging.bytes[c].resize (size);
        }

        std::memcpy (staging.bytes[c].data(), static_cast<const std::uint8_t*> (image.data) + image.offset, size);
    }

    // The low bit of the state names the slot the writer uses; the reader owns the other. Setting
    // the busy bit stops the reader from swapping during the copy. A failed exchange reloads s, so
    // a swap just before is noticed and the right slot is chosen.
    auto& state = cameraExchange.state;
    auto s = state.load();

    while (! state.compare_exchange_weak (s, s | CameraImageExchange::busyBit)) {}

    auto& slot = cameraExchange.slots[s & CameraImageExchange::slotBit];
    slot.width = staging.width;
    slot.height = staging.height;
    slot.bytes[0] = staging.bytes[0];
    slot.bytes[1] = staging.bytes[1];

    // Clears the busy bit and marks the slot as new in one store. The release order makes the
    // copied bytes visible to a reader that acquires this state. Pictures not yet collected are
    // simply overwritten by newer ones.
    state.store ((s & CameraImageExchange::slotBit) + CameraImageExchange::newBit, std::memory_order_release);
}

std::shared_ptr<const LeapMotion::CameraPicture> LeapMotion::getCameraImage (int camera)
{
    if (camera != 0 && camera != 1)
        return nullptr;

    // Lets one reader at a time swap slots and guards cameraImages. The writer does not take this
    // lock.
    const std::lock_guard<std::mutex> lock (cameraExchange.readerLock);
    auto& state = cameraExchange.state;
    auto s = state.load (std::memory_order_acquire);

    // Takes the images published last, once the writer is not copying into a slot.
    while ((s & CameraImageExchange::newBit) != 0)
    {
        // The exchange succeeds only if the writer is not busy, and swaps the slots while clearing
        // the new bit. From state 4, slot 0 just published, it stores 1: the writer moves to slot
        // 1 and slot 0 is read below.
        auto expected = s & ~CameraImageExchange::busyBit;
        const auto taken = (~s) & CameraImageExchange::slotBit;

        if (state.compare_exchange_weak (expected, taken, std::memory_order_acq_rel))
        {
            s = taken;
            break;
        }

        std::this_thread::yield();
        s = state.load (std::memory_order_acquire);
    }

    // The slot the writer is not using. With nothing new, this is the one collected last time;
    // before any image it is empty and yields nullptr.
    const auto& slot = cameraExchange.slots[1 - (s & CameraImageExchange::slotBit)];
    const auto& bytes = slot.bytes[camera];
    const auto size = (size_t) juce::jmax (0, slot.width) * (size_t) juce::jmax (0, slot.height);

    // A camera that never sent an image of this size has no picture yet.
    if (slot.width <= 0 || slot.height <= 0 || bytes.size() < size)
        return nullptr;

    auto& picture = cameraImages[camera];

    // A change of size gets a new object, so a view holding the old picture keeps matching
    // dimensions and bytes.
    if (picture == nullptr || picture->width != slot.width || picture->height != slot.height)
    {
        picture = std::make_shared<CameraPicture>();
        picture->width = slot.width;
        picture->height = slot.height;
    }

    // Copies just the bytes of the current size, as the buffer may still be longer from an
    // earlier, larger image.
    picture->grey.assign (bytes.begin(), bytes.begin() + (std::ptrdiff_t) size);
    return picture;
}

//==============================================================================
void LeapMotion::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // Changes in other trees, such as children of this one, are ignored.
    if (changedTree != tree)
        return;

    if (property == IDs::HandToUse)
    {
        handMode.store ((int) tree[property]);
        return;
    }

    for (int i = 0; i < numPostures; ++i)
        if (property == getPostureNameProperty (i))
            renamePosture (i);
}

void LeapMotion::refreshFromTree()
{
    // Brings the classifier, hand mode and input names in line with the tree in one go, for when
    // its contents were replaced as a whole.
    postureClassifier.loadTrainingSetFromBase64 (tree[IDs::PostureTrainingSet].toString());
    handMode.store ((int) tree[IDs::HandToUse]);

    for (int i = 0; i < numPostures; ++i)
        renamePosture (i);
}

void LeapMotion::renamePosture (int posture)
{
    // The posture must be from 0 to 5, since it indexes the table directly.
    if (auto input = getInput (getIndexOfInput (getPostureInputs()[(size_t) posture])))
        input->setName (tree[getPostureNameProperty (posture)].toString());
}

juce::juce_wchar LeapMotion::getHandLetter() const
{
    const auto mode = handMode.load();
    return mode == leftHandOnly ? 'L' : (mode == rightHandOnly ? 'R' : ' ');
}

void LeapMotion::importFromPresetDevice (const juce::ValueTree& presetDevice)
{
    // A preset without training carries no postures: the performer's trained set and its names stay.
    // One with training brings its set and the names it has; a name it lacks stays as it was.
    const auto trainingSet = presetDevice[IDs::PostureTrainingSet].toString();

    if (trainingSet.isEmpty())
        return;

    for (int i = 0; i < numPostures; ++i)
        if (const auto& name = getPostureNameProperty (i); presetDevice[name].toString().isNotEmpty())
            setPropertyWithoutUndo (name, presetDevice[name]);

    setPropertyWithoutUndo (IDs::PostureTrainingSet, trainingSet);
    // valueTreePropertyChanged does not act on the training set, so the classifier has to be
    // reloaded explicitly.
    refreshFromTree();
}

void LeapMotion::storeTrainingSet (PostureClassifier&, const juce::String& text)
{
    // Stored without an undo manager, so training does not become an undoable step. Without a
    // valid tree the text is dropped.
    if (tree.isValid())
        tree.setProperty (IDs::PostureTrainingSet, text, nullptr);
}

juce::Value LeapMotion::getPostureNameValue (int index)
{
    // An index out of range gives a Value that is not tied to any property.
    return juce::isPositiveAndBelow (index, numPostures) ? PostureClassifierOwner::getPostureNameValue (index)
                                                         : juce::Value();
}
