/*
 * Turns what the glove's board reports into device input values, and feedback outputs into board
 * commands. Analogue and digital messages are handled directly, while serial bytes pass through
 * the decoder, whose quaternions are corrected for mounting and heading before they reach the
 * orientation inputs and the gesture processor. Settings live in the tree; ports and button
 * behaviour are copied into atomics so that other threads need not touch it. A connection starts
 * with connect() and counts as made only when the first data arrives, a result the receive thread
 * leaves in flags for the message thread to pick up.
 */
#include "devices/gloves/OscBoardGlove.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/FeedbackValues.h"
#include "devices/Glove.h"
#include "devices/GloveInputs.h"
#include "devices/gloves/OscBoardGloveIDs.h"
#include "outputs/OutputIDs.h"

#include <cmath>

namespace
{
// The board's battery reads 3.4 V when empty; the span is kept as the glove has always scaled it.
constexpr float emptyBatteryVolts = 3.4f;
constexpr float batteryVoltsSpan = 0.6999998f;
} // namespace

//==============================================================================
OscBoardGlove::OscBoardGlove (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::OndoGloveDevice, (int) deviceTree[IDs::Hand] != 0 ? "Glove Right" : "Glove Left"),
      board (manager.getEngine())
{
    addInputs();
    addOutputs();

    // Every property gets its default before setTree() binds the node at the end of the
    // constructor.
    declareProperty (IDs::CustomConnectionData, false);
    declareProperty (IDs::IPAddress, juce::String());
    declareProperty (IDs::SendPort, leftSendPort);
    declareProperty (IDs::ReceivePort, leftReceivePort);
    declareProperty (IDs::Hand, 0);
    declareProperty (IDs::PredefinedButtonBehaviour, 0);
    declareProperty (IDs::PostureTrainingSet, juce::String());
    declareProperty (IDs::CalibrationParameters, juce::String());

    for (int i = 0; i < numPostures; ++i)
        declareProperty (getPostureNameProperty (i), GloveInputs::getDefaultPostureName (i));

    // Room for all the flex values is reserved here, so that filling the array on the receive
    // thread need not allocate.
    flexScratch.ensureStorageAllocated (numFlexSensors);

    analogueStream = connectionAnalyser.addStream ("Flex Sensors", 50.0f);
    quaternionStream = connectionAnalyser.addStream ("Orientation", 50.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);

    board.addListener (this);
    decoder.addListener (this);
    orientationProcessor.addListener (this);

    setTree (deviceTree);
}

OscBoardGlove::~OscBoardGlove()
{
    // The board's thread stops first, so that nothing below is reached from it while it goes.
    board.removeListener (this);
    board.disconnect();
    // The pulse timer works on the board by reference, so it is stopped while the board still
    // exists.
    pulseTimer.stop();
    decoder.removeListener (this);
    orientationProcessor.removeListener (this);
}

void OscBoardGlove::addInputs()
{
    // The order of these calls must match InputIndex, because values are later written by index:
    // orientation takes 0 to 2, postures start at 3, directions at 12, drum hits at 18, the button
    // at 21, flex at 23 and palm tilt at 32.
    GloveInputs::addOrientation (*this);
    GloveInputs::addPostures (*this);
    GloveInputs::addDirections (*this);
    GloveInputs::addDrumHits (*this);
    GloveInputs::addButton (*this);
    GloveInputs::addFlex (*this);
    GloveInputs::addPalmTilt (*this);

    // This checks the total only; two groups swapped by mistake would still pass.
    jassert (getNumInputs() == numInputs);
}

void OscBoardGlove::addOutputs()
{
    using Editor = DeviceUserInterface::FeedbackEditor;
    auto* ui = deviceManager.getUserInterface();
    const ArgbColour defaultColour (Glove::defaultFeedbackColour);

    auto add = [&] (const juce::Identifier& id, const juce::String& name, const juce::var& value, const Editor& editor)
    {
        auto* output = addOutput (id, name, value);

        // Without a user interface the outputs are still added, just with no editor.
        if (ui != nullptr)
            output->editor = ui->createFeedbackEditor (editor);
    };

    add (IDs::LEDColourGradient, "LED Colour (Gradient)",
         encodeColourGradient (defaultColour, ArgbColour (Glove::defaultGradientColour2), 1.0f, 127.0f),
         Editor::colourGradient());
    add (IDs::LEDColour, "LED Colour (Solid)", encodeColour (defaultColour), Editor::colour());
    add (IDs::VibrationMotor, "Vibration", 0, Editor::empty());
    add (IDs::SetForwards, "Set Forwards", 0, Editor::empty());
}

//==============================================================================
void OscBoardGlove::refreshFromTree()
{
    if (! (bool) tree[IDs::CustomConnectionData])
    {
        applyDefaultPortsForHand();
        board.setUseDiscoveredAddress (true);
    }
    else
    {
        // The stored address is handed over before discovery is switched off, so the board already
        // holds it when it begins to keep its own.
        board.setBoardAddress (tree[IDs::IPAddress].toString());
        board.setUseDiscoveredAddress (false);
    }

    // Setting a property to the value it already has notifies nobody, so the messages are sent
    // explicitly to make storePorts() copy both ports into their atomics.
    tree.sendPropertyChangeMessage (IDs::SendPort);
    tree.sendPropertyChangeMessage (IDs::ReceivePort);

    predefinedButtonBehaviour.store ((int) tree[IDs::PredefinedButtonBehaviour]);
    postureClassifier.loadTrainingSetFromBase64 (tree[IDs::PostureTrainingSet].toString());

    // An empty string means nothing was ever stored, and the present calibration is left as it is.
    if (const auto stored = tree[IDs::CalibrationParameters].toString(); stored.isNotEmpty())
        calibration.fromBase64 (stored);

    for (int i = 0; i < numPostures; ++i)
        updatePostureName (i);
}

void OscBoardGlove::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // Trees compare by node identity, not content, so changes in child nodes are ignored here.
    if (changedTree != tree)
        return;

    if (property == IDs::SendPort || property == IDs::ReceivePort)
    {
        // A changed port is only remembered; it takes effect at the next connect().
        storePorts (property);
    }
    else if (property == IDs::Hand)
    {
        // The ports come before connect(), which reads them from the atomics. With custom
        // connection data the user's ports survive a change of hand.
        if (! (bool) tree[IDs::CustomConnectionData])
            applyDefaultPortsForHand();

        callStatusListeners (IDs::HandChanged, getHand());
        connect();
    }
    else if (property == IDs::PredefinedButtonBehaviour)
    {
        predefinedButtonBehaviour.store ((int) tree[property]);
    }
    else if (property == IDs::CustomConnectionData)
    {
        const auto custom = (bool) tree[property];

        if (! custom)
            applyDefaultPortsForHand();

        board.setUseDiscoveredAddress (! custom);
    }
    else
    {
        // Any other property is compared with the posture names and ignored if none matches.
        for (int i = 0; i < numPostures; ++i)
            if (property == getPostureNameProperty (i))
                updatePostureName (i);
    }
}

void OscBoardGlove::storePorts (const juce::Identifier& property)
{
    // Anything but SendPort is taken as the receive port, so callers must pass one of the two.
    if (property == IDs::SendPort)
        sendPort.store ((int) tree[IDs::SendPort]);
    else
        receivePort.store ((int) tree[IDs::ReceivePort]);
}

void OscBoardGlove::updatePostureName (int posture)
{
    if (auto input = getInput (firstPostureInput + posture))
        input->setName (tree[getPostureNameProperty (posture)].toString());
}

void OscBoardGlove::applyDefaultPortsForHand()
{
    // Any hand value other than 0 counts as right.
    const auto right = getHand() != 0;
    setPropertyWithoutUndo (IDs::SendPort, right ? rightSendPort : leftSendPort);
    setPropertyWithoutUndo (IDs::ReceivePort, right ? rightReceivePort : leftReceivePort);
}

void OscBoardGlove::importFromPresetDevice (const juce::ValueTree& presetDevice)
{
    // Only posture names and the training set are taken over, and only where the preset has them;
    // hand, ports and calibration stay the glove's own.
    for (int i = 0; i < numPostures; ++i)
        if (const auto& name = getPostureNameProperty (i); presetDevice.hasProperty (name))
            setPropertyWithoutUndo (name, presetDevice[name]);

    if (presetDevice.hasProperty (IDs::PostureTrainingSet))
        setPropertyWithoutUndo (IDs::PostureTrainingSet, presetDevice[IDs::PostureTrainingSet]);

    // The property callback does not act on a new training set, so the refresh is what loads it
    // into the classifier.
    refreshFromTree();
}

juce::Component* OscBoardGlove::createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                                      juce::ValueTree& outputTree)
{
    auto* ui = deviceManager.getUserInterface();

    if (ui == nullptr)
        return nullptr;

    if (output == IDs::LEDColourGradient)
        return ui->createGradientSummary (deviceManager, outputTree);

    if (output == IDs::LEDColour)
        return ui->createColourSummary (deviceManager, outputTree,
                                        [] (const juce::var& v) { return decodeColour (v); });

    // The stored value counts from 0, so 0 reads "x1", matching the pulse count used in
    // outputValueReceived().
    if (output == IDs::VibrationMotor)
        return ui->createTextSummary ("Vibration: x" + juce::String ((int) outputTree[IDs::OutputValue] + 1));

    if (output == IDs::SetForwards)
        return ui->createTextSummary ("Set Forwards");

    return nullptr;
}

//==============================================================================
void OscBoardGlove::connect()
{
    connectionState = (int) connecting;
    // The flag is raised before the search begins, so that the first data to arrive cannot find it
    // still down and be missed as proof of connection.
    connectingNow.store (true);
    board.searchForBoard (sendPort.load(), receivePort.load());
}

void OscBoardGlove::dataReceivedIndicatingConnectionSuccess() noexcept
{
    // The state value may change on the message thread only, so this leaves a flag and triggers
    // the queued call. Lowering connectingNow keeps later packets from repeating the work.
    connectingNow.store (false);
    connectedPending.store (true);
    messageThreadCall.trigger();
}

void OscBoardGlove::boardConnected (OscBoard&, const juce::String& address)
{
    // Finding the board only records its address; the state stays at connecting until data
    // arrives.
    setPropertyWithoutUndo (IDs::IPAddress, address);
}

void OscBoardGlove::connectionAttemptFailed (OscBoard&)
{
    connectingNow.store (false);
    connectionState = (int) disconnected;
    sendConnectionAttemptFailed();
}

void OscBoardGlove::batteryVoltageReceived (OscBoard&, float volts)
{
    // The voltage maps linearly to 0 to 1 and is clamped: 3.75 V gives 0.35 / 0.7 = 0.5, while 4.2
    // V would give 1.14 and becomes 1. The level is stored before its flag, so whoever sees the
    // flag reads this level or a newer one.
    pendingBatteryLevel.store (juce::jlimit (0.0f, 1.0f, (volts - emptyBatteryVolts) / batteryVoltsSpan));
    batteryPending.store (true);
    messageThreadCall.trigger();
}

// The cast holds because messageThreadCall is built with this very glove as its device.
void OscBoardGlove::handleQueuedWorkOf (Device& device) { static_cast<OscBoardGlove&> (device).handleQueuedWork(); }

void OscBoardGlove::handleQueuedWork()
{
    // Each flag is cleared as it is read, before its work is done, so one raised meanwhile is kept
    // for the next call. Several battery reports may merge into one, which carries the latest
    // level.
    if (connectedPending.exchange (false))
        connectionState = (int) connected;

    if (batteryPending.exchange (false))
        callStatusListeners (IDs::BatteryPercentage, pendingBatteryLevel.load());
}

//==============================================================================
void OscBoardGlove::analogueInputsReceived (OscBoard&, const std::array<float, OscBoard::numAnalogueInputs>& values)
{
    if (connectingNow.load())
        dataReceivedIndicatingConnectionSuccess();

    analogueStream->packetReceived();

    flexScratch.clearQuick();

    // Flex sensor 0 is analogue input 4, sensor 1 is input 5, and so on.
    for (int i = 0; i < numFlexSensors; ++i)
        flexScratch.add (values[(std::size_t) (firstFlexAnalogueInput + i)]);

    sensorInputs.processFlex (flexScratch);
}

void OscBoardGlove::digitalInputsReceived (OscBoard&, const std::array<bool, OscBoard::numDigitalInputs>& values)
{
    // The button pulls its input low.
    const int down = values[(std::size_t) buttonDigitalInput] ? 0 : 1;

    // Messages that repeat the known state stop here, so the code below runs once per press or
    // release. The state starts at 0, so a button at rest writes nothing.
    if (buttonState.exchange (down) == down)
        return;

    if (down != 0)
    {
        // Behaviour 1 sets forwards on a press, 2 also sends one pulse each to outputs 8 and 9,
        // and other values do nothing extra. A release triggers none of this.
        const auto behaviour = predefinedButtonBehaviour.load();

        if (behaviour == 1 || behaviour == 2)
            setForwards();

        if (behaviour == 2)
        {
            board.setPulseWidthOutput (8);
            board.setPulseWidthOutput (9);
        }
    }

    setInputValueInt (buttonUpInput, down == 0 ? 1 : 0);
    setInputValueInt (buttonDownInput, down);
}

void OscBoardGlove::serialDataReceived (OscBoard&, int, const std::vector<std::uint8_t>& bytes)
{
    // The serial port number is ignored: all bytes go in order to the one decoder, which reports
    // back through quaternionReceived() and sensorDataReceived().
    for (auto byte : bytes)
        decoder.processByte (byte);
}

//==============================================================================
void OscBoardGlove::quaternionReceived (const float* q)
{
    // Orientation data proves the connection just as flex data does, whichever comes first.
    if (connectingNow.load())
        dataReceivedIndicatingConnectionSuccess();

    quaternionStream->packetReceived();

    // The board is mounted turned over: x and z of its frame point the other way.
    static const RotationMatrix flip { -1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f };
    // The flip multiplies from the right, so it acts in the board's own frame and negates the
    // first and third columns.
    const auto m = RotationMatrix::fromQuaternion ({ q[0], q[1], q[2], q[3] }) * flip;
    RotationMatrix reference;

    {
        // The lock covers only the copies; the multiplication happens outside it. The matrix is
        // kept without the forward reference, so that setForwards() measures an absolute heading
        // and repeated calls do not build on each other.
        const juce::SpinLock::ScopedLockType l (orientationLock);
        latestMatrix = m;
        reference = forwardReference;
    }

    const auto n = reference * m;
    orientationProcessor.processOrientation (n);
    updateOrientation (n);
}

void OscBoardGlove::updateOrientation (const RotationMatrix& n) noexcept
{
    // Pitch through the clamped arcsine: rounding may push n20 just past ±1, where it has no value.
    const auto angles = n.toEulerAngles();
    // Each angle is centred on 0.5. Pitch spans half a turn, so a quarter of pi gives 0.25; roll
    // and yaw span a full turn, so half of pi gives a roll of 0.75 and a yaw of 0.25.
    const auto newPitch = 0.5f - angles.pitch / juce::MathConstants<float>::pi;
    const auto newRoll = 0.5f + angles.roll / juce::MathConstants<float>::twoPi;
    const auto newYaw = 0.5f - angles.yaw / juce::MathConstants<float>::twoPi;

    sensorInputs.setOrientation (newPitch, newRoll, newYaw);
}

void OscBoardGlove::sensorDataReceived (const float* values)
{
    // The nine values are passed on as three triples in the order they arrive.
    orientationProcessor.processGyroscope ({ values[0], values[1], values[2] }, { values[3], values[4], values[5] },
                                           { values[6], values[7], values[8] });
}

void OscBoardGlove::setForwards() noexcept
{
    // The button calls this on the receive thread and the SetForwards output from another, hence
    // the lock.
    const juce::SpinLock::ScopedLockType l (orientationLock);
    // Only the heading is cancelled; pitch and roll keep their absolute meaning. The transpose of
    // a rotation is its inverse, so a glove heading 30 degrees gets a reference of -30, and its
    // yaw input then reads 0.5.
    const auto heading = std::atan2 (latestMatrix.m10, latestMatrix.m00);
    forwardReference = RotationMatrix::fromEulerAngles (0.0f, 0.0f, heading).transposed();
}

//==============================================================================
void OscBoardGlove::facingDirectionChanged (int direction)
{
    GloveInputs::setOneHot (*this, firstDirectionInput, numDirections, direction);
    faceDirection.store (direction);
}

void OscBoardGlove::gestureDetected (int type, float strength)
{
    switch (type)
    {
        case OrientationProcessor::wristFlick:
            // Squaring holds weak flicks down: a strength of 0.5 gives 0.15, and full strength
            // gives 0.6.
            setGesture (wristFlickInput, IDs::WristFlick, strength * strength * 0.6f);
            break;
        case OrientationProcessor::slap: setGesture (slapInput, IDs::Slap, strength); break;
        case OrientationProcessor::drumHit: setGesture (drumHitInput, IDs::DrumHit, strength); break;
        default: break;
    }
}

void OscBoardGlove::setGesture (int input, const juce::Identifier& identifier, float value)
{
    setInputValueFloat (input, value);
    gestureListeners.call ([&] (Listener& l) { l.gestureInputChanged (identifier, value); });
}

//==============================================================================
void OscBoardGlove::toggleCalibration()
{
    calibration.toggle();

    // The state is read after the toggle, so the call that starts a calibration stores nothing and
    // the one that finishes it saves the result for refreshFromTree().
    if (calibration.getState() == SensorCalibration::finished)
        setPropertyWithoutUndo (IDs::CalibrationParameters, calibration.toBase64());
}

//==============================================================================
void OscBoardGlove::showLedColour (juce::uint32 argb) noexcept
{
    board.setRgbOutput (argb);
    // The colour is kept even when the board is not connected and sends nothing, so getLedColour()
    // tells the last colour asked for.
    ledColour.store (argb);
}

void OscBoardGlove::outputValueReceived (juce::Identifier& output, juce::var value, float x)
{
    if (output == IDs::LEDColourGradient)
    {
        const auto colour = colourOfGradientAt (decodeColourGradient (value), x);

        // Where the gradient yields no colour at x, the LED keeps the one it has.
        if (colour)
            showLedColour (colour->getARGB());
    }
    else if (output == IDs::LEDColour)
    {
        showLedColour (decodeColour (value).getARGB());
    }
    else if (output == IDs::VibrationMotor)
    {
        // The value counts from 0: 0 asks for one pulse, 3 for four.
        pulseTimer.startPulses ((int) value + 1);
    }
    else if (output == IDs::SetForwards)
    {
        setForwards();
    }
}
