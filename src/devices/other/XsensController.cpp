/*
 * Connects to a motion-capture suit's streaming software over UDP and turns its data packets into
 * device inputs. The message thread sends a handshake, and the reply names the port to listen on.
 * The receiver thread then decodes packets, derives positions and angles and runs two posture
 * classifiers. A reply crosses to the message thread through an atomic slot, because changing the
 * port means waiting for the receiver thread to end. A timer compares the time of the last packet
 * with the clock and asks again after silence. The inputs have to exist before the receiver
 * starts, since it sets them by index.
 */
#include "devices/other/XsensController.h"

#include "core/Engine.h"

#include "core/DeviceEventSignal.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/other/BodyTrackingIDs.h"
#include "platform/UdpReceive.h"

#include <array>
#include <iostream>
#include <mutex>
#include <utility>

namespace
{
// Record i of a packet belongs to name i, and the index tables and constants below count in this
// order, so an entry cannot be moved on its own.
const char* const suitSegmentNames[XsensController::numSegments] = {
    "Hips",          "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot",
    "RightFoot",     "Spine",        "Chest",         "Neck",         "Head",          "LeftShoulder",
    "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand",
    "RightHand",     "LeftToes",     "RightToes",     "LeftEye",      "RightEye",      "Jaw"
};

const char* const suitPostureNames[XsensController::numPostures] = { "Jesus",       "Pope",      "Saturday Night Fever",
                                                                     "The Thinker", "Posture 5", "Posture 6",
                                                                     "Posture 7",   "Posture 8", "Posture 9" };

/** XsensBoneIdentifiers: the position inputs of every segment, made once for the process. */
struct XsensBoneIdentifiers
{
    XsensBoneIdentifiers()
    {
        for (int s = 0; s < XsensController::numSegments; ++s)
        {
            names[(size_t) s] = suitSegmentNames[s];
            int axis = 0;

            // A suffix's place in this list is its axis number, and the joined text is the input's
            // id: segment 0, axis 0 gives HipsXPostion. Changing the spelling of a suffix changes
            // the ids.
            for (const auto* suffix : { "XPostion", "YPostion", "ZPostion" })
                position[(size_t) s][(size_t) axis++] = names[(size_t) s] + suffix;
        }
    }

    std::array<juce::String, XsensController::numSegments> names;
    std::array<std::array<juce::Identifier, 3>, XsensController::numSegments> position;
};

const XsensBoneIdentifiers& boneIdentifiers()
{
    // Built on the first call, and once only even if two threads make that call together. The
    // references handed out stay valid while the process runs.
    static const XsensBoneIdentifiers identifiers;
    return identifiers;
}

// The posture sets, by segment index.
constexpr int lowerBodySegments[] = { 1, 2, 3, 4, 5, 6 };
// The order here is the order of the classifier's features, three to a segment: eight segments
// come before the neck, so neck and head supply features 24 to 29.
constexpr int upperBodySegments[] = { 11, 12, 13, 14, 15, 16, 17, 18, 9, 10 };

// The inputs are added in this order, so the receiver thread sets them by index.
constexpr int firstLowerPosture = 0;
// With 9 postures and 24 segments, the upper postures start at 9, the positions at 18 and the body
// features at 90. The y input of LeftFoot, segment 5, is therefore 18 + 3 * 5 + 1 = 34.
constexpr int firstUpperPosture = firstLowerPosture + XsensController::numPostures;
constexpr int firstPosition = firstUpperPosture + XsensController::numPostures;
constexpr int handsDistanceInput = firstPosition + 3 * XsensController::numSegments;
constexpr int headAngleInput = handsDistanceInput + 1;
constexpr int leftHandAngleInput = handsDistanceInput + 2;
constexpr int rightHandAngleInput = handsDistanceInput + 3;

constexpr int neck = 9, head = 10, leftLowerArm = 15, rightLowerArm = 16, leftHand = 17, rightHand = 18;
} // namespace

//==============================================================================
XsensController::XsensController (DeviceManager& manager, const juce::ValueTree& deviceTree, Network networkToUse)
    : Device (manager, IDs::XsensSuitDevice, "Xsens"),
      juce::Thread ("XsensDataReceiver"),
      ClockTimer (manager.getEngine().getClock()),
      network (networkToUse),
      lowerBodyClassifier ((int) std::size (lowerBodySegments) * 3, this),
      upperBodyClassifier ((int) std::size (upperBodySegments) * 3, this)
{
    // Room for 18 lower and 30 upper features is reserved now, so that filling the arrays on the
    // receiver thread needs no allocation.
    lowerFeatures.ensureStorageAllocated (lowerBodyClassifier.getNumFeatures());
    upperFeatures.ensureStorageAllocated (upperBodyClassifier.getNumFeatures());

    declareProperty (IDs::LowerBodyPostureTrainingSet, juce::String());
    declareProperty (IDs::UpperBodyPostureTrainingSet, juce::String());

    for (int k = 0; k < numPostures; ++k)
    {
        declareProperty (BodyTrackingIDs::lowerBodyPostureName (k), suitPostureNames[k]);
        declareProperty (BodyTrackingIDs::upperBodyPostureName (k), suitPostureNames[k]);
    }

    packetStream = connectionAnalyser.addStream ("Packet Rate", 200.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);
    // The inputs come before the tree, because the tree handlers look them up by id and pass over
    // any they do not find.
    buildInputs();
    setTree (deviceTree);
}

XsensController::~XsensController()
{
    // Before anything else: no packet may reach a half-destroyed device.
    closeSocket();
    stopTimer();
    connectionAnalyser.stopTimer();
}

DeviceKind XsensController::kind()
{
    return { IDs::XsensSuitDevice, "Xsens",
             [] (const juce::ValueTree& node, DeviceManager& manager) -> std::shared_ptr<Device>
             {
                 // Where the engine's options put the streaming software (a double on this machine).
                 const auto options = manager.getEngine().getOptions().suitStreamer;
                 Network network;

                 // An address of 0 leaves the default target, the broadcast address, in place.
                 if (options.address != 0)
                     network.handshakeTarget.address = options.address;

                 // The first port option is where the handshake goes, the second the base port
                 // that is listened on.
                 network.handshakeTarget.port = (std::uint16_t) options.portOr (0, network.handshakeTarget.port);
                 network.basePort = options.portOr (1, network.basePort);
                 return create (manager, node, network);
             } };
}

std::shared_ptr<XsensController> XsensController::create (DeviceManager& manager, const juce::ValueTree& deviceTree,
                                                          Network network)
{
    return makeSharedDeletedOnMessageThread<XsensController> (manager, deviceTree, network);
}

const juce::String& XsensController::getSegmentName (int segment)
{
    // An index out of range is clamped rather than refused: -1 gives Hips and 24 gives Jaw.
    return boneIdentifiers().names[(size_t) juce::jlimit (0, numSegments - 1, segment)];
}

const juce::Identifier& XsensController::positionInput (int segment, int axis)
{
    return boneIdentifiers()
        .position[(size_t) juce::jlimit (0, numSegments - 1, segment)][(size_t) juce::jlimit (0, 2, axis)];
}

// The order of the calls fixes each input's index and has to match the constants from
// firstLowerPosture to rightHandAngleInput. A new input in the middle would shift those after it,
// and the receiver thread would write to the wrong ones.
void XsensController::buildInputs()
{
    const auto qualifier = (int) DeviceInputType::Qualifier;
    const auto movement = (int) DeviceInputType::Movement;

    const auto lower = addInputGroup ("Lower Body Posture");

    for (int k = 0; k < numPostures; ++k)
        addInputToGroup (lower, BodyTrackingIDs::lowerBodyPosture (k), suitPostureNames[k], qualifier);

    const auto upper = addInputGroup ("Upper Body Posture");

    for (int k = 0; k < numPostures; ++k)
        addInputToGroup (upper, BodyTrackingIDs::upperBodyPosture (k), suitPostureNames[k], qualifier);

    const auto position = addInputGroup ("Position");

    for (int s = 0; s < numSegments; ++s)
        for (int axis = 0; axis < 3; ++axis)
            addInputToGroup (position, positionInput (s, axis), {}, movement);

    const auto features = addInputGroup ("Body Features");
    addInputToGroup (features, IDs::HandsDistance, "Hands Distance", movement);
    addInputToGroup (features, IDs::HeadAngle, "Head Angle", movement);
    addInputToGroup (features, IDs::LeftHandAngle, "Left Hand Angle", movement);
    addInputToGroup (features, IDs::RightHandAngle, "Right Hand Angle", movement);
}

//==============================================================================
void XsensController::connect()
{
    keepConnected = true;
    // Started before the first attempt, so a base port that is held now is tried again at the next
    // tick.
    startTimer (retryIntervalMs);

    // A failed attempt has already set the state to disconnected and given its reason, so
    // connecting is set only after a handshake went out.
    if (askStreamer())
        connectionState = (int) connecting;
}

// Also brings the receiver back to the base port when an earlier reply had moved it, because the
// handshake names the base port as the one to answer.
bool XsensController::askStreamer()
{
    if (! openSocket (network.basePort))
    {
        // No reply could be heard: say so rather than wait for the time-out; the port is tried again until it is free.
        if (! std::exchange (basePortHeld, true))
            std::cerr << "Xsens: UDP port " << network.basePort
                      << " cannot be listened on; is another program using it?\n";

        // Repeated at each failed attempt, whereas the log line above is written once until the
        // port has been obtained again.
        disconnectedBecause ("UDP port " + juce::String (network.basePort) +
                             " is in use by another program, so the suit's streaming software cannot be heard. "
                             "Korvel takes the port as soon as it is free.");
        return false;
    }

    // Clears the problem only if it was the held port. A message about missing answers stays,
    // since sending a handshake proves nothing about the other side.
    if (std::exchange (basePortHeld, false))
        sendConnectionProblem ({});

    // timerCallback() counts the time-out from here, so a failed attempt to open the port does not
    // restart it.
    lastHandshakeTime = getClock().currentTimeMillis();
    const auto handshake = XsensPacket::makeHandshake (network.basePort);
    broadcastSocket.send (network.handshakeTarget, handshake.data(), handshake.size());
    return true;
}

void XsensController::disconnectedBecause (const juce::String& problem)
{
    connectionState = (int) disconnected;
    sendConnectionProblem (problem);
}

bool XsensController::openSocket (int port)
{
    // Already listening there, for example on a reply with offset 0 while on the base port: socket
    // and thread are kept. A socket whose thread has ended does not count and is replaced.
    if (isThreadRunning() && receiveSocket != nullptr && receiveSocket->getBoundPort() == port)
        return true;

    auto socket = std::make_unique<juce::DatagramSocket> (false);

    // A port shared with another program would lose datagrams to it in silence.
    socket->setEnablePortReuse (false);

    // The new port is bound before the old one is let go, so a port that cannot be had leaves the suit
    // listening where it was.
    if (! juce::isPositiveAndBelow (port, 65536) || ! socket->bindToPort (port))
        return false;

    // The order matters because run() reads receiveSocket without a lock: the old thread has ended
    // before the pointer changes, and the new one starts only once the pointer is set.
    closeSocket();
    receiveSocket = std::move (socket);
    startThread();
    return true;
}

// Waits for the receiver thread to end, so it must not be called on that thread. Calling it with
// nothing open does no harm.
void XsensController::closeSocket()
{
    if (isThreadRunning())
    {
        // The flag is set before either wake, so the loop finds it as soon as it runs again.
        // notify() ends the pause after a failed wait, wakeReceiver() the wait for a datagram.
        signalThreadShouldExit();
        notify();
        // Woken, not closed: the handle closes only once the thread can no longer be reading it.
        wakeReceiver (receiveSocket->getRawSocketHandle());
        // -1 waits without a limit. With a time-out, JUCE would kill a thread that is late,
        // possibly in the middle of a packet.
        stopThread (-1);
    }

    receiveSocket.reset();
}

int XsensController::getListeningPort() const
{
    // A receiver that ended by itself gives -1 even though its socket still exists, which makes
    // timerCallback() open the port again.
    return isThreadRunning() && receiveSocket != nullptr ? receiveSocket->getBoundPort() : -1;
}

bool XsensController::acceptsReplyFrom (const UdpEndpoint& sender) const noexcept
{
    // Streaming software answers from whichever port it likes. A handshake sent
    // to one address is answered by that address only; a broadcast one by any.
    const auto& target = network.handshakeTarget;
    return target.address == 0xFFFFFFFFu || sender.address == target.address;
}

void XsensController::run()
{
    // On the thread's own stack: a steady stream allocates nothing.
    std::array<std::uint8_t, 65535> buffer;

    while (! threadShouldExit())
    {
        // The limited wait brings the loop back to the exit flag about every 200 ms when nothing
        // arrives.
        const auto ready = receiveSocket->waitUntilReady (true, waitIntervalMs);

        // A failing socket is tried again after a pause, not in a busy loop.
        if (ready < 0)
            wait (waitIntervalMs);

        if (ready != 1)
            continue;

        const auto handle = receiveSocket->getRawSocketHandle();

        if (handle < 0)
            break;

        UdpEndpoint sender;
        // A failed receive counts as 0 bytes, so what an earlier datagram left in the buffer is
        // not taken for a new one.
        const auto bytesRead = juce::jmax (0, receiveDatagram (handle, buffer.data(), buffer.size(), sender));
        const auto datagram = XsensPacket::classify (buffer.data(), (std::size_t) bytesRead);

        if (datagram.kind == XsensPacket::Kind::data)
        {
            // Noted before the values are looked at: a packet that processPacket() drops still
            // counts as a sign of life and towards the packet rate.
            lastSignOfLife.store (getClock().currentTimeMillis());
            packetStream->packetReceived();
            XsensPacket::readRecords (buffer.data(), records);
            processPacket (records);
        }
        else if (datagram.kind == XsensPacket::Kind::reply)
        {
            if (! acceptsReplyFrom (sender))
            {
                rejectedReplies.fetch_add (1);
                continue;
            }

            // Stored before the call is triggered, so the handler finds it. The port cannot be
            // opened here, as openSocket() would wait for this very thread to end.
            pendingReply.store (datagram.portOffset);
            replyCall.trigger();
        }
    }
}

void XsensController::handleQueuedWorkOf (Device& device)
{
    auto& suit = static_cast<XsensController&> (device);
    // Taking the offset leaves -1 behind, so it is handled once. Offsets come from a single byte,
    // 0 to 255, and cannot be mistaken for -1. If two replies arrive before this runs, the later
    // one counts.
    const auto k = suit.pendingReply.exchange (-1);

    if (k >= 0)
        suit.handleReply (k);
}

void XsensController::handleReply (int portOffset)
{
    // With a base port of 9999, an offset of 2 moves the receiver to port 10001. A sum above 65535
    // is refused by openSocket().
    const auto port = network.basePort + portOffset;

    if (! openSocket (port))
    {
        // The stream would go to a port nobody reads: say so, still listening where it was; the next handshake
        // asks again.
        std::cerr << "Xsens: the suit's stream port " << port
                  << " cannot be listened on; is another program using it?\n";
        disconnectedBecause ("The suit's streaming software streams to UDP port " + juce::String (port) +
                             ", which is in use by another program. Korvel asks it again every " +
                             juce::String (connectTimeoutMs / 1000) + " seconds.");
        return;
    }

    // Renewed before the state becomes connected. Otherwise the next tick would compare the clock
    // with an old time, or with the initial 0, and disconnect at once.
    lastSignOfLife.store (getClock().currentTimeMillis());
    connectionState = (int) connected;
    sendConnectionProblem ({});
}

void XsensController::timerCallback()
{
    if (! keepConnected)
    {
        stopTimer();
        return;
    }

    const auto now = getClock().currentTimeMillis();
    const int state = connectionState.getValue();

    if (state == connected)
    {
        // A silence of exactly 3000 ms is still accepted. With a tick every 500 ms, the end of a
        // stream is noticed up to about half a second after the limit.
        if (now - lastSignOfLife.load() <= silenceLimitMs)
            return;

        // Ended or restarted: it streams again only when asked.
        disconnectedBecause ("Nothing has come from the suit's streaming software for " +
                             juce::String (silenceLimitMs / 1000) + " seconds. Korvel asks it again every " +
                             juce::String (connectTimeoutMs / 1000) + " seconds until it answers.");
        // The state stays disconnected while handshakes are repeated, until a reply is handled;
        // only connect() sets connecting.
        askStreamer();
        return;
    }

    // A port that was held is tried at every tick; an unanswered handshake is sent again after its time-out.
    if (getListeningPort() < 0)
    {
        askStreamer();
        return;
    }

    if (now - lastHandshakeTime < connectTimeoutMs)
        return;

    // Reached with this state only for the first time-out after connect(). Later ones find the
    // suit disconnected and send the next handshake without repeating the message.
    if (state == connecting)
        disconnectedBecause ("The suit's streaming software does not answer. Korvel asks it again every " +
                             juce::String (connectTimeoutMs / 1000) + " seconds; is it running and streaming?");

    askStreamer();
}

//==============================================================================
void XsensController::processPacket (const XsensPacket::Records& packet) noexcept
{
    // One value that is no number spreads through every position and the postures: such a packet is dropped.
    if (! XsensPacket::allFinite (packet))
        return;

    // A packet's inputs wake the device thread once.
    const DeviceEventSignal::Batch oneWake;

    const auto q0 = packet[0].getRotation();
    // For a quaternion of unit length the conjugate is the inverse, so rotating by it takes a
    // streamed direction into the hips' frame.
    const auto q0Inverse = q0.conjugate();
    const auto p0 = packet[0].position;
    hipsOrientation = q0;

    // The records must be taken in rising order, because the head, 10, is built from the position
    // stored for the neck, 9, in the same pass. The hips come out at zero, as their own position
    // is subtracted.
    for (int i = 0; i < XsensPacket::numRecords; ++i)
    {
        const auto& record = packet[(size_t) i];
        orientations[(size_t) i] = record.getRotation();

        // The offset from the hips in the hips' own frame, y pointing down.
        auto p = q0Inverse.rotate (record.position - p0);
        p.y = -p.y;

        // The position streamed for the head is replaced here; only the neck's position and
        // rotation count.
        if (i == head)
        {
            // The head hangs below the neck, turned by the neck's orientation relative to the hips.
            p = positions[(size_t) neck];
            p.y -= 0.1f;
            const auto qn = q0Inverse * packet[(size_t) neck].getRotation();
            // The angle about y maps -10 degrees to 0 and 80 degrees to 1, so 35 degrees gives
            // 0.5. Nothing is clamped here.
            setInputValueFloat (headAngleInput, (qn.conjugate().toEulerDegrees()[1] + 10.0f) / 90.0f);
            p = qn.conjugate().rotate (p);
        }

        positions[(size_t) i] = p;
        setInputValueFloat (firstPosition + 3 * i, p.x);
        setInputValueFloat (firstPosition + 3 * i + 1, p.y);
        setInputValueFloat (firstPosition + 3 * i + 2, p.z);
    }

    // A signed difference along x, not a length: right at 0.25 and left at -0.5 give 0.75, and
    // hands that cross give a negative value.
    setInputValueFloat (handsDistanceInput, positions[rightHand].x - positions[leftHand].x);

    // The hand's rotation as seen from its lower arm, so turning the whole arm does not change the
    // angle. a is the right side, b the left.
    const auto a = orientations[rightLowerArm].conjugate() * orientations[rightHand];
    const auto b = orientations[leftLowerArm].conjugate() * orientations[leftHand];
    // 90 degrees about y gives 0, no turn 0.5 and -90 degrees 1.
    setInputValueFloat (leftHandAngleInput, (90.0f - b.toEulerDegrees()[1]) / 180.0f);
    setInputValueFloat (rightHandAngleInput, (90.0f - a.toEulerDegrees()[1]) / 180.0f);

    // Comes after the loop because it reads the positions of the whole packet, the derived head
    // included.
    classifyPostures();
}

void XsensController::classifyPostures() noexcept
{
    const auto fill = [this] (juce::Array<float>& features, const int* segments, size_t count)
    {
        // Empties the array but keeps the storage reserved in the constructor.
        features.clearQuick();

        for (size_t i = 0; i < count; ++i)
        {
            const auto& p = positions[(size_t) segments[i]];
            features.add (p.x);
            features.add (p.y);
            features.add (p.z);
        }
    };

    fill (lowerFeatures, lowerBodySegments, std::size (lowerBodySegments));
    fill (upperFeatures, upperBodySegments, std::size (upperBodySegments));

    lowerBodyClassifier.setFeatures (lowerFeatures);
    const auto lower = lowerBodyClassifier.classifyCurrentFeatures();
    upperBodyClassifier.setFeatures (upperFeatures);
    const auto upper = upperBodyClassifier.classifyCurrentFeatures();

    // On unchanged the inputs keep their last values. Otherwise one input at most becomes 1: a
    // result of 2 sets lower input 2 and clears the other eight, and for the upper body the same
    // result sets input 9 + 2 = 11.
    if (lower != PostureClassifier::unchanged)
        for (int k = 0; k < numPostures; ++k)
            setInputValueInt (firstLowerPosture + k, k == lower ? 1 : 0);

    if (upper != PostureClassifier::unchanged)
        for (int k = 0; k < numPostures; ++k)
            setInputValueInt (firstUpperPosture + k, k == upper ? 1 : 0);
}

//==============================================================================
void XsensController::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    Device::valueTreePropertyChanged (changedTree, property);

    if (changedTree != tree)
        return;

    // The numbers in the property names count from 1 and the postures from 0, hence k - 1. A
    // number of 0 or less means the property is no posture name.
    if (const auto k = BodyTrackingIDs::numberOfLowerBodyPostureName (property); k > 0)
    {
        if (const auto index = getIndexOfInput (BodyTrackingIDs::lowerBodyPosture (k - 1)); index >= 0)
            getInput (index)->setName (tree[property].toString());
    }
    else if (const auto u = BodyTrackingIDs::numberOfUpperBodyPostureName (property); u > 0)
    {
        if (const auto index = getIndexOfInput (BodyTrackingIDs::upperBodyPosture (u - 1)); index >= 0)
            getInput (index)->setName (tree[property].toString());
    }
}

// Brings classifiers and input names in line with the whole tree, where valueTreePropertyChanged()
// follows a single name. A training set that fails to load is logged, and the other set and the
// names are still read.
void XsensController::refreshFromTree()
{
    for (auto [classifier, property] : { std::pair { &lowerBodyClassifier, &IDs::LowerBodyPostureTrainingSet },
                                         std::pair { &upperBodyClassifier, &IDs::UpperBodyPostureTrainingSet } })
        if (const auto result = classifier->loadTrainingSetFromBase64 (tree[*property].toString()); result.failed())
            std::cerr << "Xsens suit: the stored postures could not be loaded: " << result.getErrorMessage() << '\n';

    for (int k = 0; k < numPostures; ++k)
    {
        if (const auto index = getIndexOfInput (BodyTrackingIDs::lowerBodyPosture (k)); index >= 0)
            getInput (index)->setName (tree[BodyTrackingIDs::lowerBodyPostureName (k)].toString());

        if (const auto index = getIndexOfInput (BodyTrackingIDs::upperBodyPosture (k)); index >= 0)
            getInput (index)->setName (tree[BodyTrackingIDs::upperBodyPostureName (k)].toString());
    }
}

// The classifier is recognised by its address, and one that is neither of this device's two is
// ignored. The text goes into the property refreshFromTree() loads from, without an undo step.
void XsensController::storeTrainingSet (PostureClassifier& classifier, const juce::String& text)
{
    if (&classifier == &lowerBodyClassifier)
        tree.setProperty (IDs::LowerBodyPostureTrainingSet, text, nullptr);
    else if (&classifier == &upperBodyClassifier)
        tree.setProperty (IDs::UpperBodyPostureTrainingSet, text, nullptr);
}

juce::Value XsensController::getPostureNameValue (PostureClassifier& classifier, int index)
{
    // Only postures 0 ... 8 have names.
    if (! juce::isPositiveAndBelow (index, numPostures))
        return {};

    // Any classifier other than the upper one is given the lower body's names.
    const auto& property = &classifier == &upperBodyClassifier ? BodyTrackingIDs::upperBodyPostureName (index)
                                                               : BodyTrackingIDs::lowerBodyPostureName (index);
    // The value stays linked to the property, so editing it writes the tree.
    return tree.getPropertyAsValue (property, nullptr);
}

juce::Value XsensController::getPostureNameValue (int index)
{
    // Without a classifier to go by, the lower body's names are used.
    return getPostureNameValue (lowerBodyClassifier, index);
}
