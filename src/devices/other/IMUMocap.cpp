/*
 * Receives poses of an inertial mocap over UDP and turns them into the input values of a device.
 * The thread in run owns the socket and passes each datagram to processDatagram, which parses it
 * and lets applyPart set the inputs and collect features; a full set of features then goes to the
 * posture classifier. Trouble with the port is left in portState, which reportPortState puts into
 * words for the user. The tree functions keep posture names and the training set in step with the
 * stored device. The thread starts in create, after the constructor has built the inputs and the
 * data rate stream it uses.
 */
#include "devices/other/IMUMocap.h"

#include "core/Clock.h"
#include "core/DeviceEventSignal.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/orientation/Quaternion.h"
#include "devices/other/BodyTrackingIDs.h"
#include "platform/UdpReceive.h"

#include <array>
#include <atomic>
#include <cmath>
#include <iostream>

namespace
{
// The order matters: entry i belongs to face number i in setDirection. The texts also become part
// of the input identifiers, so changing one changes the identifier too.
const char* const directionNames[] = { "Forwards", "Backwards", "Left", "Right", "Up", "Down" };

/** The identifiers made from numbers and texts, once for the process. */
struct MocapIdentifiers
{
    MocapIdentifiers()
    {
        for (size_t i = 0; i < 6; ++i)
        {
            left[i] = juce::String ("Left Hand ") + directionNames[i];
            right[i] = juce::String ("Right Hand ") + directionNames[i];
        }
    }

    std::array<juce::Identifier, 6> left, right;
};

const MocapIdentifiers& mocapIdentifiers()
{
    static const MocapIdentifiers identifiers;
    return identifiers;
}

// In these region lists the position is the segment number of the matching quantiser. setRegions
// gets the length as a separate argument, so a longer or shorter list needs its calls in applyPart
// changed as well.
const juce::Identifier* const headTurnRegions[] = { &IDs::HeadTurnRegion1, &IDs::HeadTurnRegion2,
                                                    &IDs::HeadTurnRegion3 };
const juce::Identifier* const leftShoulderRegions[] = { &IDs::LeftShoulderRaiseRegion1, &IDs::LeftShoulderRaiseRegion2,
                                                        &IDs::LeftShoulderRaiseRegion3 };
const juce::Identifier* const rightShoulderRegions[] = { &IDs::RightShoulderRaiseRegion1,
                                                         &IDs::RightShoulderRaiseRegion2,
                                                         &IDs::RightShoulderRaiseRegion3 };
const juce::Identifier* const leftElbowRegions[] = { &IDs::LeftElbowRegion1, &IDs::LeftElbowRegion2 };
const juce::Identifier* const rightElbowRegions[] = { &IDs::RightElbowRegion1, &IDs::RightElbowRegion2 };
const juce::Identifier* const leftHeightRegions[] = { &IDs::LeftHandHeightLow, &IDs::LeftHandHeightHigh };
const juce::Identifier* const rightHeightRegions[] = { &IDs::RightHandHeightLow, &IDs::RightHandHeightHigh };
const juce::Identifier* const leftReachRegions[] = { &IDs::leftHandDistanceNear, &IDs::leftHandDistanceFar };
const juce::Identifier* const rightReachRegions[] = { &IDs::rightHandDistanceNear, &IDs::rightHandDistanceFar };

constexpr float radiansPerDegree = 0.017453292f;
constexpr float faceToleranceDegrees = 40.0f;

/** Numbers a float holds can still overflow in the conversion: such angles are no pose. */
bool isFinitePose (const EulerAngles& e) noexcept
{
    return std::isfinite (e.roll) && std::isfinite (e.pitch) && std::isfinite (e.yaw);
}
} // namespace

//==============================================================================
IMUMocap::IMUMocap (DeviceManager& manager, const juce::ValueTree& deviceTree, int portToUse)
    : Device (manager, IDs::IMUMocapDevice, "IMU Mocap"),
      juce::Thread ("IMU Mocap"),
      port (portToUse)
{
    // The list is refilled for each datagram, and clearQuick keeps its storage. Room for two full
    // sets means that a datagram with repeated parts can add up to twice the usual values before
    // the receiving thread has to allocate.
    features.ensureStorageAllocated (2 * numFeatures);
    declareProperty (IDs::UpperBodyPostureTrainingSet, juce::String());

    for (int k = 0; k < numPostures; ++k)
        declareProperty (BodyTrackingIDs::upperBodyPostureName (k), "Posture " + juce::String (k + 1));

    // Has to come before the tree is set: refreshFromTree and valueTreePropertyChanged look up the
    // posture inputs by identifier and pass over those they do not find.
    buildInputs();
    // processDatagram uses this pointer without a check, so it must be set before create starts
    // the thread.
    dataRateStream = connectionAnalyser.addStream ("Data Rate", 50.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);

    setTree (deviceTree);
}

IMUMocap::~IMUMocap()
{
    // Within one wait (100 ms) the thread notices; the retry pause is woken at once.
    signalThreadShouldExit();
    notify();
    // Waits without a time limit. The thread works on members such as the socket and the feature
    // list, so it must have ended before they are destroyed, and before the analyser it feeds is
    // stopped.
    stopThread (-1);
    connectionAnalyser.stopTimer();
}

// The port is read from the engine's options each time a device is made, not once when the kind is
// registered.
DeviceKind IMUMocap::kind()
{
    return { IDs::IMUMocapDevice, "IMU Mocap",
             [] (const juce::ValueTree& node, DeviceManager& manager) -> std::shared_ptr<Device>
             { return create (manager, node, manager.getEngine().getOptions().mocap.portOr (0, defaultPort)); } };
}

// Devices have to be made here: the constructor does not start the thread, so a device built
// directly would never listen.
std::shared_ptr<IMUMocap> IMUMocap::create (DeviceManager& manager, const juce::ValueTree& deviceTree, int port)
{
    auto made = makeSharedDeletedOnMessageThread<IMUMocap> (manager, deviceTree, port);

    // The thread binds the port itself, and keeps trying while another program holds it. It starts once the device
    // is shared, so that what it finds of the port can reach the message thread.
    made->startThread();
    return made;
}

// The device must be an IMUMocap, as the cast is not checked. The state is loaded when this runs,
// not when the call was triggered, so several quick changes are reported as the latest one. The
// problem text already shown serves as the memory: a console line appears only when trouble begins
// or ends, while the text itself is sent each time.
void IMUMocap::reportPortState (Device& device)
{
    auto& mocap = static_cast<IMUMocap&> (device);
    const auto portText = "UDP port " + juce::String (mocap.port);

    switch (mocap.portState.load())
    {
        case portHeld:
            // Asked before sendConnectionProblem, since the question is whether a problem was
            // showing before this one.
            if (mocap.getConnectionProblem().isEmpty())
                std::cerr << "IMU Mocap: another program holds " << portText << "; trying again every "
                          << retryIntervalMs << " ms.\n";

            mocap.sendConnectionProblem (portText + " is in use by another program, so the inertial mocap cannot be "
                                                    "heard. Korvel takes the port as soon as it is free.");
            break;

        case portFailed:
            if (mocap.getConnectionProblem().isEmpty())
                std::cerr << "IMU Mocap: the socket failed on " << portText << "; trying again every "
                          << retryIntervalMs << " ms.\n";

            mocap.sendConnectionProblem ("Listening on " + portText +
                                         " failed, so the inertial mocap cannot be heard. Korvel tries again every " +
                                         juce::String (retryIntervalMs) + " ms.");
            break;

        case portListening:
            if (mocap.getConnectionProblem().isNotEmpty())
                std::cerr << "IMU Mocap: listening on " << portText << " again.\n";

            // An empty text means that there is no problem.
            mocap.sendConnectionProblem ({});
            break;

        default: break;
    }
}

// Declares the inputs that applyPart and the classifier later set by the same identifiers.
// Movement inputs receive continuous floats; Qualifier inputs are switches set to 0 or 1, where at
// most one of a set of regions, directions or postures is on at a time.
void IMUMocap::buildInputs()
{
    const auto movement = (int) DeviceInputType::Movement;
    const auto qualifier = (int) DeviceInputType::Qualifier;

    struct Entry
    {
        const char* name;
        // Only a reference: the entry lives no longer than the call to group, while the
        // identifiers are constants that outlast it.
        const juce::Identifier& id;
        int kind;
    };

    const auto group = [this] (const char* name, std::initializer_list<Entry> entries)
    {
        const auto g = addInputGroup (name);

        for (const auto& e : entries)
            addInputToGroup (g, e.id, e.name, e.kind);
    };

    group ("Orientation Left", { { "Left Forearm Pitch", IDs::LeftForearmPitch, movement },
                                 { "Left Forearm Roll", IDs::LeftForearmRoll, movement },
                                 { "Left Forearm Yaw", IDs::LeftForearmYaw, movement } });
    group ("Orientation Right", { { "Right Forearm Pitch", IDs::RightForearmPitch, movement },
                                  { "Right Forearm Roll", IDs::RightForearmRoll, movement },
                                  { "Right Forearm Yaw", IDs::RightForearmYaw, movement } });
    group ("Reach", { { "Left Hand Reach", IDs::LeftHandReach, movement },
                      { "Left Hand Reach Near", IDs::leftHandDistanceNear, qualifier },
                      { "Left Hand Reach Far", IDs::leftHandDistanceFar, qualifier },
                      { "Right Hand Reach", IDs::RightHandReach, movement },
                      { "Right Hand Reach Near", IDs::rightHandDistanceNear, qualifier },
                      { "Right Hand Reach Far", IDs::rightHandDistanceFar, qualifier } });

    for (const auto* side : { "Left", "Right" })
    {
        // Compared as a juce::String, because == on two character pointers would compare addresses
        // instead of text.
        const auto isLeft = juce::String (side) == "Left";
        const auto g = addInputGroup (juce::String ("Direction ") + side + " Hand");
        const auto& ids = isLeft ? mocapIdentifiers().left : mocapIdentifiers().right;

        // Identifier and display name are the same text here, for instance "Left Hand Forwards".
        for (const auto& id : ids)
            addInputToGroup (g, id, id.toString(), qualifier);
    }

    group ("Height", { { "Left Hand Height", IDs::LeftHandHeight, movement },
                       { "Left Hand Height Low", IDs::LeftHandHeightLow, qualifier },
                       { "Left Hand Height High", IDs::LeftHandHeightHigh, qualifier },
                       { "Right Hand Height", IDs::RightHandHeight, movement },
                       { "Right Hand Height Low", IDs::RightHandHeightLow, qualifier },
                       { "Right Hand Height High", IDs::RightHandHeightHigh, qualifier } });
    group ("Head", { { "Head Tilt Up/Down", IDs::HeadTiltUpDown, movement },
                     { "Head Tilt Right/Left", IDs::HeadTiltRightLeft, movement },
                     { "Head Turn", IDs::HeadTurn, movement },
                     { "Head Turn Region 1", IDs::HeadTurnRegion1, qualifier },
                     { "Head Turn Region 2", IDs::HeadTurnRegion2, qualifier },
                     { "Head Turn Region 3", IDs::HeadTurnRegion3, qualifier } });
    group ("Torso", { { "Torso Alpha", IDs::TorsoAlpha, movement },
                      { "Torso Beta", IDs::TorsoBeta, movement },
                      { "Torso Gamma", IDs::TorsoGamma, movement } });
    group ("Left Shoulder", { { "Left Shoulder Alpha", IDs::LeftShoulderAlpha, movement },
                              { "Left Shoulder Beta", IDs::LeftShoulderBeta, movement },
                              { "Left Shoulder Gamma", IDs::LeftShoulderGamma, movement },
                              { "Left Sholder Raise Region 1", IDs::LeftShoulderRaiseRegion1, qualifier },
                              { "Left Sholder Raise Region 2", IDs::LeftShoulderRaiseRegion2, qualifier },
                              { "Left Sholder Raise Region 3", IDs::LeftShoulderRaiseRegion3, qualifier } });
    group ("Right Shoulder", { { "Right Shoulder Alpha", IDs::RightShoulderAlpha, movement },
                               { "Right Shoulder Beta", IDs::RightShoulderBeta, movement },
                               { "Right Shoulder Gamma", IDs::RightShoulderGamma, movement },
                               { "Right Sholder Raise Region 1", IDs::RightShoulderRaiseRegion1, qualifier },
                               { "Right Sholder Raise Region 2", IDs::RightShoulderRaiseRegion2, qualifier },
                               { "Right Sholder Raise Region 3", IDs::RightShoulderRaiseRegion3, qualifier } });
    group ("Left Elbow", { { "Left Elbow Alpha", IDs::LeftElbowAlpha, movement },
                           { "Left Elbow Gamma", IDs::LeftElbowGamma, movement },
                           { "Left Elbow Alpha Region 1", IDs::LeftElbowRegion1, qualifier },
                           { "Left Elbow Alpha Region 2", IDs::LeftElbowRegion2, qualifier } });
    group ("Right Elbow", { { "Right Elbow Alpha", IDs::RightElbowAlpha, movement },
                            { "Right Elbow Gamma", IDs::RightElbowGamma, movement },
                            { "Right Elbow Alpha Region 1", IDs::RightElbowRegion1, qualifier },
                            { "Right Elbow Alpha Region 2", IDs::RightElbowRegion2, qualifier } });
    group ("Left Hand", { { "Left Hand X", IDs::LeftHandX, movement },
                          { "Left Hand Y", IDs::LeftHandY, movement },
                          { "Left Hand Z", IDs::LeftHandZ, movement } });
    group ("Right Hand", { { "Right Hand X", IDs::RightHandX, movement },
                           { "Right Hand Y", IDs::RightHandY, movement },
                           { "Right Hand Z", IDs::RightHandZ, movement } });
    group ("Relationships", { { "Hands Distance", IDs::HandsDistance, movement } });

    const auto postures = addInputGroup ("Upper Posture");

    // The identifier tables hold nine entries, so numPostures must not exceed nine; past that
    // upperBodyPosture returns the null identifier. The names given here are placeholders until
    // the tree supplies the stored ones.
    for (int k = 0; k < numPostures; ++k)
        addInputToGroup (postures, BodyTrackingIDs::upperBodyPosture (k), "Posture " + juce::String (k + 1), qualifier);
}

//==============================================================================
bool IMUMocap::isReceivingData() const noexcept
{
    // Only datagrams that parse renew lastDatagramTime, so foreign traffic on the port does not
    // count as data. An age of exactly receivingWindowMs already counts as silence.
    return getClock().currentTimeMillis() - lastDatagramTime.load() < receivingWindowMs;
}

// A null socket means "not bound". Every failure resets the socket and pauses, and the next pass
// through the loop binds a new one, so start-up and recovery take the same path.
void IMUMocap::run()
{
    // On the thread's own stack: a steady stream allocates nothing.
    std::array<char, 65535> buffer;
    // True from the first failure until the next successful bind. It limits portCall to one
    // trigger when trouble starts and one when it ends: a port held through ten attempts triggers
    // it once.
    bool reported = false;

    // Said on the message thread: no console output from here.
    const auto fail = [&] (PortState state)
    {
        // Stored before the trigger, so that whoever answers the call finds the new state.
        portState.store (state);

        if (! reported)
            portCall.trigger();

        reported = true;
        listening = false;
        // Closes the socket, which also makes the loop bind afresh after the pause.
        socket.reset();
        // A pause that notify() can cut short, so that shutting down need not wait for the retry
        // interval.
        wait (retryIntervalMs);
    };

    while (! threadShouldExit())
    {
        if (socket == nullptr)
        {
            socket = std::make_unique<juce::DatagramSocket> (false);
            // With reuse off, the bind fails while another program holds the port, and that
            // failure is what portHeld stands for. With reuse on, two programs could share the
            // port and the datagrams might go to the other one.
            socket->setEnablePortReuse (false);

            if (! socket->bindToPort (port))
            {
                fail (portHeld);
                continue;
            }

            // Stored on every successful bind, but announced only after a reported failure; a
            // first bind that succeeds stays silent.
            portState.store (portListening);

            if (reported)
                portCall.trigger();

            reported = false;
            listening = true;
        }

        // The time limit lets the loop look at threadShouldExit even when no datagrams arrive. The
        // result is negative for an error, 0 for a timeout and positive when there is something to
        // read.
        const auto ready = socket->waitUntilReady (true, waitIntervalMs);

        if (ready < 0)
        {
            fail (portFailed);
            continue;
        }

        if (ready == 0)
            continue;

        UdpEndpoint sender;
        // The buffer is as large as the 16-bit length field of UDP allows, so no datagram is cut
        // off.
        const auto bytesRead = receiveDatagram (socket->getRawSocketHandle(), buffer.data(), buffer.size(), sender);

        // A result of 0 is neither an error nor a pose: the socket stays open and the loop goes
        // on.
        if (bytesRead < 0)
            fail (portFailed);
        else if (bytesRead > 0)
            processDatagram (buffer.data(), (std::size_t) bytesRead);
    }

    // The thread that made the socket also closes it, so no other thread has to touch it.
    listening = false;
    socket.reset();
}

void IMUMocap::processDatagram (const char* text, std::size_t size)
{
    // A pose's inputs wake the device thread once.
    const DeviceEventSignal::Batch oneWake;

    // A datagram that does not parse leaves everything as it was: inputs, data rate and the time
    // of the last data.
    if (! datagram.parse (text, size))
        return;

    lastDatagramTime.store (getClock().currentTimeMillis());
    dataRateStream->packetReceived();
    // Features belong to one datagram only; values left from the one before would spoil the count
    // checked below.
    features.clearQuick();

    for (int i = 0; i < datagram.numParts; ++i)
        applyPart (datagram.parts[(size_t) i]);

    // A pose lacking some parts still updates the inputs of those it has, but is not classified.
    // Neck, torso and shoulders add two features each, elbows one and hand positions three. Only
    // the number is compared, and the features stand in the order of the datagram's parts, so the
    // training set must come from poses in that same order.
    if (features.size() != numFeatures)
        return;

    postureClassifier.setFeatures (features);
    const auto posture = postureClassifier.classifyCurrentFeatures();

    // When the classifier reports no change, the posture inputs keep their values. Otherwise the
    // matching one goes to 1 and the others to 0; a result that matches no posture number switches
    // them all off.
    if (posture != PostureClassifier::unchanged)
        for (int k = 0; k < numPostures; ++k)
            setInputValueInt (BodyTrackingIDs::upperBodyPosture (k), k == posture ? 1 : 0);
}

// getSegment moves the quantiser's own state, so each body part needs a quantiser of its own. With
// three regions and segment 1 the inputs become 0, 1, 0. Near a border the hysteresis keeps the
// former region on.
void IMUMocap::setRegions (RangeQuantiser& quantiser, float value, const juce::Identifier* const* regions,
                           int count) noexcept
{
    const auto segment = quantiser.getSegment (value);

    for (int n = 0; n < count; ++n)
        setInputValueInt (*regions[n], n == segment ? 1 : 0);
}

void IMUMocap::setDirection (int& stored, int face, const juce::Identifier* const* inputs) noexcept
{
    // Without a clear face the last direction stays on, so a hand passing between two faces does
    // not switch all six off. An unchanged face sets no inputs.
    if (face == DirectionTable::noFacingDirection || face == stored)
        return;

    stored = face;

    for (int i = 0; i < DirectionTable::numFacingDirections; ++i)
        setInputValueInt (*inputs[i], i == face ? 1 : 0);
}

// Turns one part of the pose into input values, on the receiving thread. The key decides how the
// values are read: as angles scaled to 0 ... 1, as plain positions or distances, or as a
// quaternion.
void IMUMocap::applyPart (const MocapDatagram::Part& part) noexcept
{
    using Key = MocapDatagram::Key;
    const auto& v = part.values;
    // Maps -180 ... 180° and -90 ... 90° to 0 ... 1: 90° in the first value gives 270 / 360 =
    // 0.75, 45° in the second 135 / 180 = 0.75. Nothing is clamped, so 200° gives about 1.06. The
    // three are worked out for every part but used only by those that carry angles.
    const auto a = (v[0] + 180.0f) / 360.0f, b = (v[1] + 90.0f) / 180.0f, g = (v[2] + 180.0f) / 360.0f;

    const auto angles = [&] (const juce::Identifier& alpha, const juce::Identifier& beta, const juce::Identifier& gamma)
    {
        setInputValueFloat (alpha, a);
        setInputValueFloat (beta, b);
        setInputValueFloat (gamma, g);
        // Only the first two angles are features. The third is an input but plays no part in
        // posture recognition, so adding it here would change the feature count that
        // processDatagram checks.
        features.add (a);
        features.add (b);
    };

    const auto hand = [&] (const juce::Identifier& x, const juce::Identifier& y, const juce::Identifier& z,
                           const juce::Identifier& height, RangeQuantiser& quantiser,
                           const juce::Identifier* const* regions)
    {
        setInputValueFloat (x, v[0]);
        setInputValueFloat (y, v[1]);
        setInputValueFloat (z, v[2]);
        // The z value serves twice, as a coordinate and as the height, and it also selects the Low
        // or High region. Positions are passed on unscaled.
        setInputValueFloat (height, v[2]);
        setRegions (quantiser, v[2], regions, 2);
        features.add (v[0]);
        features.add (v[1]);
        features.add (v[2]);
    };

    const juce::Identifier* leftDirections[6];
    const juce::Identifier* rightDirections[6];

    for (size_t i = 0; i < 6; ++i)
    {
        // Pointers into the table kept for the whole process, in face order, so that setDirection
        // takes the same kind of list as setRegions.
        leftDirections[i] = &mocapIdentifiers().left[i];
        rightDirections[i] = &mocapIdentifiers().right[i];
    }

    switch (part.key)
    {
        case Key::neck:
            angles (IDs::HeadTiltUpDown, IDs::HeadTiltRightLeft, IDs::HeadTurn);
            // The turn regions follow the third angle, whereas those of shoulders and elbows
            // follow the first.
            setRegions (headTurn, g, headTurnRegions, 3);
            break;
        case Key::torso: angles (IDs::TorsoAlpha, IDs::TorsoBeta, IDs::TorsoGamma); break;
        case Key::leftShoulder:
            angles (IDs::LeftShoulderAlpha, IDs::LeftShoulderBeta, IDs::LeftShoulderGamma);
            setRegions (leftShoulder, a, leftShoulderRegions, 3);
            break;
        case Key::rightShoulder:
            angles (IDs::RightShoulderAlpha, IDs::RightShoulderBeta, IDs::RightShoulderGamma);
            setRegions (rightShoulder, a, rightShoulderRegions, 3);
            break;
        // An elbow uses only its first and third values; the second is ignored, and the first
        // alone is a feature.
        case Key::leftElbow:
            setInputValueFloat (IDs::LeftElbowAlpha, a);
            setInputValueFloat (IDs::LeftElbowGamma, g);
            setRegions (leftElbow, a, leftElbowRegions, 2);
            features.add (a);
            break;
        case Key::rightElbow:
            setInputValueFloat (IDs::RightElbowAlpha, a);
            setInputValueFloat (IDs::RightElbowGamma, g);
            setRegions (rightElbow, a, rightElbowRegions, 2);
            features.add (a);
            break;
        case Key::leftHandXyz:
            hand (IDs::LeftHandX, IDs::LeftHandY, IDs::LeftHandZ, IDs::LeftHandHeight, leftHandHeight,
                  leftHeightRegions);
            break;
        case Key::rightHandXyz:
            hand (IDs::RightHandX, IDs::RightHandY, IDs::RightHandZ, IDs::RightHandHeight, rightHandHeight,
                  rightHeightRegions);
            break;
        // The distance parts carry a single value and add no features, so a pose without them can
        // still be classified.
        case Key::leftHandDistance:
            setInputValueFloat (IDs::LeftHandReach, v[0]);
            setRegions (leftHandDistance, v[0], leftReachRegions, 2);
            break;
        case Key::rightHandDistance:
            setInputValueFloat (IDs::RightHandReach, v[0]);
            setRegions (rightHandDistance, v[0], rightReachRegions, 2);
            break;
        case Key::handsDistance: setInputValueFloat (IDs::HandsDistance, v[0]); break;

        case Key::leftGlove:
        {
            // (w, x, y, z) as sent; the direction from pitch and yaw alone, both negated.
            const auto e = quaternionToEulerDegrees (v[1], v[2], v[3], v[0]);

            // Leaves roll, pitch, yaw and direction at their last values.
            if (! isFinitePose (e))
                break;

            // The same scale as (roll + 180) / 360 on the right hand: a roll of 90° gives 0.75
            // either way.
            setInputValueFloat (IDs::LeftForearmRoll, e.roll / 360.0f + 0.5f);
            setInputValueFloat (IDs::LeftForearmPitch, e.pitch / 180.0f + 0.5f);
            setInputValueFloat (IDs::LeftForearmYaw, e.yaw / 360.0f + 0.5f);
            // With the roll fixed at 0, twisting the forearm does not alter the matrix. A pitch of
            // 30° is passed as -30°, so m20 = -sin (-30°) = 0.5 and the first column points
            // upwards.
            const auto m =
                RotationMatrix::fromEulerAngles (0.0f, -e.pitch * radiansPerDegree, -e.yaw * radiansPerDegree);
            setDirection (leftHandDirection, directionTable.findFaceDirection (m, faceToleranceDegrees),
                          leftDirections);
            break;
        }

        // The Euler angles feed the three inputs and the finite check, but the direction comes
        // from the quaternion itself, so here the roll goes into the matrix too.
        case Key::rightGlove:
        {
            const auto e = quaternionToEulerDegrees (v[1], v[2], v[3], v[0]);

            if (! isFinitePose (e))
                break;

            setInputValueFloat (IDs::RightForearmRoll, (e.roll + 180.0f) / 360.0f);
            setInputValueFloat (IDs::RightForearmPitch, (e.pitch + 90.0f) / 180.0f);
            setInputValueFloat (IDs::RightForearmYaw, (e.yaw + 180.0f) / 360.0f);
            // Quaternion's constructor scales to unit length (and takes all zeros as the identity).
            const auto m = RotationMatrix::fromQuaternion (Quaternion (v[0], v[1], v[2], v[3]));
            setDirection (rightHandDirection, directionTable.findFaceDirection (m, faceToleranceDegrees),
                          rightDirections);
            break;
        }
    }
}

//==============================================================================
void IMUMocap::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    Device::valueTreePropertyChanged (changedTree, property);

    // Changes in child nodes or other trees are none of this device's names.
    if (changedTree != tree)
        return;

    // The number counts from 1 and the table from 0: "UpperBodyPostureName3" gives k = 3, and
    // upperBodyPosture (2) is "UpperBodyPosture3", the input to rename. Other properties give 0
    // and end here.
    if (const auto k = BodyTrackingIDs::numberOfUpperBodyPostureName (property); k > 0)
        if (const auto index = getIndexOfInput (BodyTrackingIDs::upperBodyPosture (k - 1)); index >= 0)
            getInput (index)->setName (tree[property].toString());
}

// Takes the training set and then the names from the tree. A set that fails to load is reported on
// the console, and the names are applied all the same.
void IMUMocap::refreshFromTree()
{
    if (const auto result = postureClassifier.loadTrainingSetFromBase64 (tree[IDs::UpperBodyPostureTrainingSet]);
        result.failed())
        std::cerr << "IMU Mocap: the stored postures could not be loaded: " << result.getErrorMessage() << '\n';

    for (int k = 0; k < numPostures; ++k)
        if (const auto index = getIndexOfInput (BodyTrackingIDs::upperBodyPosture (k)); index >= 0)
            getInput (index)->setName (tree[BodyTrackingIDs::upperBodyPostureName (k)].toString());
}

// Stores the text only if it comes from this device's own classifier, compared by address. The
// null undo manager keeps training out of the undo history. The property is not a posture name, so
// the change renames nothing in valueTreePropertyChanged.
void IMUMocap::storeTrainingSet (PostureClassifier& classifier, const juce::String& text)
{
    if (&classifier == &postureClassifier)
        tree.setProperty (IDs::UpperBodyPostureTrainingSet, text, nullptr);
}

// The returned value is bound to the tree: writing to it sets the property, and the input is then
// renamed by valueTreePropertyChanged.
juce::Value IMUMocap::getPostureNameValue (int index)
{
    const auto& property = BodyTrackingIDs::upperBodyPostureName (index);

    // An index outside the table gives an empty value bound to nothing, so writing to it does not
    // reach the tree.
    if (property.isNull())
        return {};

    return tree.getPropertyAsValue (property, nullptr);
}
