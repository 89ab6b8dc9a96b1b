/*
 * Turns a glove's reports into device input values, and mapping outputs into LED, vibration and
 * set-forwards calls on the kind. Receive threads and the device thread write inputs and atomics
 * directly. What belongs to the message thread is left in pending atomics or the battery queue;
 * messageThreadCall is then triggered and handleQueuedWork empties them. Settings live in the
 * device tree: the setters write it, and valueTreePropertyChanged and refreshFromTree copy it into
 * the members. The LED outputs share ledColour, ledMode and flashRate, which let the blink timer
 * bring back what was shown before a blink.
 */
#include "devices/Glove.h"

#include "core/Alerts.h"
#include "core/DeviceEventSignal.h"
#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"
#include "devices/DirectionInputs.h"
#include "devices/FeedbackValues.h"
#include "devices/GloveInputs.h"

#include <cmath>
#include <iostream>

namespace
{
constexpr int qualifier = (int) DeviceInputType::Qualifier;

// A blink's restore is scheduled in whole milliseconds; a damaged parameter must not overflow them.
constexpr double longestBlinkRestoreMs = 24.0 * 60.0 * 60.0 * 1000.0;

// Milliseconds until a blink is undone, twice the blink's own time: 0.5 s gives 1000 ms. Zero, a
// negative time and NaN all fail the comparison and give 0. An infinite or huge time is held at
// 86,400,000 ms, which still fits an int, so the cast is defined.
int blinkRestoreDelay (float seconds) noexcept
{
    const auto ms = (double) seconds * 1000.0 * 2.0;
    return ms > 0.0 ? (int) juce::jmin (longestBlinkRestoreMs, ms) : 0;
}
} // namespace

//==============================================================================
Glove::Glove (DeviceManager& manager, const juce::ValueTree& deviceTree, const juce::Identifier& type,
              const juce::String& baseName, int generation, std::vector<HapticEffect> effects)
    : Device (manager, type, getDefaultName (deviceTree, baseName)),
      hapticEffects (std::move (effects)),
      gloveGeneration (generation)
{
    // The inputs come first and in a fixed order, because the rest of the class addresses them by
    // their InputIndex positions.
    addInputs();
    addOutputs();

    declareProperty (IDs::Hand, 0);
    declareProperty (IDs::PredefinedButtonBehaviour, (int) noBehaviour);
    declareProperty (IDs::PostureTrainingSet, juce::String());
    declareProperty (IDs::CalibrationParameters, juce::String());
    declareProperty (IDs::ConnectionType, 2);
    declareProperty (IDs::SerialNumber, juce::String());

    for (int i = 0; i < numPostures; ++i)
        declareProperty (getPostureNameProperty (i), GloveInputs::getDefaultPostureName (i));

    orientationStream = connectionAnalyser.addStream ("Orientation", 50.0f);
    flexStream = connectionAnalyser.addStream ("Flex Sensors", 50.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);

    // Registered last, once the inputs that the listener callbacks write to exist.
    orientationProcessor.addListener (this);
}

Glove::~Glove()
{
    // Never on a receive thread, which must not wait on the console.
    const auto lostInAll = batteryReadingsLost + lostBatteryReadings.load();

    // Speaks only if readings were lost beyond those already told. With 3 told earlier and 4 lost
    // since, 7 is greater than 3 and the total of 7 is printed; with none lost since, nothing is.
    if (lostInAll > batteryReadingsLostWhenTold && onMessageThread())
        std::cerr << "Korvel: " << lostInAll << " battery readings of " << tree[IDs::UserDeviceName].toString()
                  << " were lost in all." << std::endl;

    // The processor and the timer both call back into this object, so both are cut off before its
    // members go.
    orientationProcessor.removeListener (this);
    blinkRestoreTimer.stopTimer();
    orientationStream.reset();
    flexStream.reset();
}

bool Glove::disconnectForAWhile()
{
    // Read before disconnecting, since the kind then reports state 0. A glove still connecting
    // counts as connected here, so the caller learns that there was a link or an attempt to
    // resume.
    const auto wasConnected = getConnectionState() != disconnected;
    disconnect();
    return wasConnected;
}

juce::String Glove::getDefaultName (const juce::ValueTree& deviceTree, const juce::String& baseName)
{
    // A tree that has no hand yet gets the bare base name rather than a guessed side.
    if (! deviceTree.hasProperty (IDs::Hand))
        return baseName;

    return baseName + ((int) deviceTree[IDs::Hand] != 0 ? " Right" : " Left");
}

// The order of these calls is the order of InputIndex: orientation from 0, postures from 3,
// directions from 12, the current direction at 18, segments from 19, drum hits from 45, the button
// from 48, flex from 50 and palm tilt from 59. Moving one call shifts every input after it away
// from its constant.
void Glove::addInputs()
{
    GloveInputs::addOrientation (*this);
    GloveInputs::addPostures (*this);
    GloveInputs::addDirections (*this);
    addInput (IDs::CurrentDirection, "Current Direction");

    const auto segments = addInputGroup ("Segments");

    for (auto& s : DirectionInputs::segments)
        addInputToGroup (segments, s.identifier, s.displayName, qualifier);

    GloveInputs::addDrumHits (*this);
    GloveInputs::addButton (*this);
    GloveInputs::addFlex (*this);
    GloveInputs::addPalmTilt (*this);

    // Catches a wrong total in debug builds, but not two groups that have changed places.
    jassert (getNumInputs() == numGloveInputs);
}

void Glove::addOutputs()
{
    using Editor = DeviceUserInterface::FeedbackEditor;
    const ArgbColour defaultColour (defaultFeedbackColour);

    addOutputWithEditor (IDs::LEDColour, "LED Colour (Solid)", encodeColour (defaultColour), Editor::colour());

    // Only generation 0 offers these three. outputValueReceived looks each output up before
    // acting, so a mapping that still names one of them does nothing on the other generation.
    if (gloveGeneration == 0)
    {
        const auto colourWithParameter = encodeColourWithParameter (defaultColour, 1.0f);
        addOutputWithEditor (IDs::LEDColourWithRamp, "LED Colour (Fade)", colourWithParameter,
                             Editor::colourWithParameter ("Fade Time (s)", 0.25, 5.0));
        addOutputWithEditor (IDs::LEDColourFlash, "LED Colour (Flash)", colourWithParameter,
                             Editor::colourWithParameter ("Rate (Hz)", 0.1, 5.0));
        addOutputWithEditor (IDs::LEDColourBlink, "LED Colour (Blink)", colourWithParameter,
                             Editor::colourWithParameter ("Time (s)", 0.1, 5.0));
    }

    addOutputWithEditor (IDs::LEDColourGradient, "LED Colour (Gradient)",
                         encodeColourGradient (defaultColour, ArgbColour (defaultGradientColour2), 1.0f, 127.0f),
                         Editor::colourGradient());

    // The editor's choices are in the order of hapticEffects, because the stored output value is
    // an index into that vector. The default of 0 is therefore the first effect.
    juce::StringArray effectNames;

    for (auto& effect : hapticEffects)
        effectNames.add (effect.name);

    addOutputWithEditor (IDs::VibrationMotor, "Vibration", 0, Editor::multipleChoice (effectNames, "Vibration"));
    addOutputWithEditor (IDs::SetForwards, "Set Forwards", 0, Editor::empty());
}

void Glove::addOutputWithEditor (const juce::Identifier& identifier, const juce::String& displayName,
                                 const juce::var& defaultValue, const DeviceUserInterface::FeedbackEditor& editor)
{
    auto* output = addOutput (identifier, displayName, defaultValue);

    // Without a user interface the output is still added and works; it just has no editor.
    if (auto* ui = deviceManager.getUserInterface())
        output->editor = ui->createFeedbackEditor (editor);
}

//==============================================================================
void Glove::refreshFromTree()
{
    predefinedButtonBehaviour.store ((int) tree[IDs::PredefinedButtonBehaviour]);
    postureClassifier.loadTrainingSetFromBase64 (tree[IDs::PostureTrainingSet].toString());

    // An empty property leaves the calibration in use as it is instead of loading an empty one
    // over it.
    if (const auto stored = tree[IDs::CalibrationParameters].toString(); stored.isNotEmpty())
        calibration.fromBase64 (stored);

    for (int i = 0; i < numPostures; ++i)
        updatePostureName (i);

    applyHand ((int) tree[IDs::Hand]);
    // The kind's turn comes last, so it finds the behaviour, postures, calibration and hand
    // already loaded.
    refreshedFromTree();
}

void Glove::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    // Only the glove's own tree is handled here; a change in another tree goes straight on to the
    // kind below. The posture training set and the calibration are not reloaded by this callback,
    // so code that replaces them in the tree must call refreshFromTree.
    if (changedTree == tree)
    {
        if (property == IDs::PredefinedButtonBehaviour)
        {
            predefinedButtonBehaviour.store ((int) tree[property]);
        }
        else if (property == IDs::Hand)
        {
            applyHand ((int) tree[property]);
        }
        else
        {
            for (int i = 0; i < numPostures; ++i)
                if (property == getPostureNameProperty (i))
                    updatePostureName (i);
        }
    }

    gloveTreePropertyChanged (changedTree, property);
}

void Glove::updatePostureName (int posture)
{
    if (auto input = getInput (getIndexOfInput (GloveInputs::getPostureIdentifier (posture))))
        input->setName (tree[getPostureNameProperty (posture)].toString());
}

// The hand is kept in an atomic for readers on other threads, and the orientation processor is
// told at the same time so that the two agree.
void Glove::applyHand (int newHand) noexcept
{
    hand.store (newHand);
    orientationProcessor.setHandMode (newHand);
}

// Writes the tree only. The atomic and the processor follow through applyHand, which
// valueTreePropertyChanged calls for this property.
void Glove::setHand (int newHand) { setPropertyWithoutUndo (IDs::Hand, newHand); }

void Glove::setPredefinedButtonBehaviour (int behaviour)
{
    setPropertyWithoutUndo (IDs::PredefinedButtonBehaviour, behaviour);
}

void Glove::setDefaultConnectionType()
{
    setPropertyWithoutUndo (IDs::ConnectionType, 2);
    connect (false);
}

juce::String Glove::getGloveImageName() const
{
    const auto side = getHand() == 1 ? "right" : "left";
    return juce::String (gloveGeneration == 1 ? "ondo_glove_2025_" : "ondo_glove_2019_") + side;
}

juce::String Glove::getSegmentName (int segment) { return DirectionInputs::getSegmentName (segment); }

// Two gloves match when both trees name a hand and it is the same one. A tree without a hand
// matches nothing, not even another tree without one.
bool Glove::matchesDeviceTree (const juce::ValueTree& other) const
{
    return other.hasProperty (IDs::Hand) && tree.hasProperty (IDs::Hand) &&
           (int) other[IDs::Hand] == (int) tree[IDs::Hand];
}

// The hand is taken over at once and without asking; the posture names and their training set wait
// for the user's answer.
void Glove::importFromPresetDevice (const juce::ValueTree& presetDevice)
{
    if (presetDevice.hasProperty (IDs::Hand))
        setPropertyWithoutUndo (IDs::Hand, presetDevice[IDs::Hand]);

    AlertSpec question { "Import Posture names?",
                         "Would you like to import the posture names from the preset to replace the names on " +
                             tree[IDs::UserDeviceName].toString(),
                         AlertSpec::Icon::none,
                         { { "Yes", 1 }, { "No", 0 } } };

    // The question may outlive both the glove and the caller's tree. The weak pointer lets the
    // answer be dropped if the glove has gone, and the deep copy keeps the preset as it was when
    // the question was asked.
    std::weak_ptr<Device> weak = weak_from_this();
    const auto preset = presetDevice.createCopy();

    deviceManager.getAlerts().show (
        question,
        [weak, preset] (int result)
        {
            auto device = weak.lock();

            if (device == nullptr)
                return;

            auto& glove = static_cast<Glove&> (*device);

            if (result == 1)
            {
                for (int i = 0; i < numPostures; ++i)
                    if (const auto& name = getPostureNameProperty (i); preset.hasProperty (name))
                        glove.setPropertyWithoutUndo (name, preset[name]);

                if (preset.hasProperty (IDs::PostureTrainingSet))
                    glove.setPropertyWithoutUndo (IDs::PostureTrainingSet, preset[IDs::PostureTrainingSet]);
            }

            // Runs after either answer. After a Yes it is what loads the imported training set
            // into the classifier.
            glove.refreshFromTree();
        });
}

juce::Component* Glove::createDeviceFeedbackSummaryComponent (juce::Identifier& output, juce::ValueTree& outputTree)
{
    auto* ui = deviceManager.getUserInterface();

    if (ui == nullptr)
        return nullptr;

    if (output == IDs::LEDColourGradient)
        return ui->createGradientSummary (deviceManager, outputTree);

    if (output == IDs::LEDColour)
        return ui->createColourSummary (deviceManager, outputTree,
                                        [] (const juce::var& v) { return decodeColour (v); });

    if (output == IDs::LEDColourWithRamp || output == IDs::LEDColourFlash || output == IDs::LEDColourBlink)
        return ui->createColourSummary (deviceManager, outputTree,
                                        [] (const juce::var& v) { return decodeColourWithParameter (v).colour; });

    if (output == IDs::VibrationMotor)
    {
        const auto index = (int) outputTree[IDs::OutputValue];

        // An index outside the effect list, as a project made for another list might hold, falls
        // through to the plain text below.
        if (juce::isPositiveAndBelow (index, (int) hapticEffects.size()))
            return ui->createTextSummary ("Vibration: " + hapticEffects[(size_t) index].name);

        return ui->createTextSummary ("Vibration");
    }

    if (output == IDs::SetForwards)
        return ui->createTextSummary ("Set Forwards");

    return nullptr;
}

//==============================================================================
int Glove::palmDirectionForRoll (float r) noexcept { return GloveSensorInputs::palmDirectionForRoll (r); }

void Glove::updateOrientation (float newPitch, float newRoll, float newYaw) noexcept
{
    orientationStream->packetReceived();
    sensorInputs.setOrientation (newPitch, newRoll, newYaw);
}

void Glove::processFlexSensorValues (juce::Array<float>& values)
{
    // Only a set of values that was accepted counts towards the stream's packet rate.
    if (sensorInputs.processFlex (values))
        flexStream->packetReceived();
}

void Glove::setButtonState (juce::uint8 state) noexcept
{
    // Any state but 0 is a press; a change between two pressed states is no new press.
    const int pressed = state != 0 ? 1 : 0;
    // The exchange stores the new state and compares it with the old one in one step. Reports of
    // 0, 1, 2, 0 become 0, 1, 1, 0: one press at the 1, nothing at the 2, one release at the end.
    const bool changed = buttonState.exchange (pressed) != pressed;

    // The first report after a loss is told whatever it is; only a change is a press for the behaviour. The flag
    // is read before it is cleared, so that a report of a glove not lost writes nothing shared.
    const bool forgotten =
        buttonStateForgotten.load (std::memory_order_relaxed) && buttonStateForgotten.exchange (false);

    if (! changed && ! forgotten)
        return;

    if (pressed != 0 && changed)
        executeUserDefinedButtonBehaviour();

    setInputValueInt (buttonUpInput, pressed == 0 ? 1 : 0);
    setInputValueInt (buttonDownInput, pressed);
}

void Glove::executeUserDefinedButtonBehaviour() noexcept
{
    // Presses are counted rather than flagged, so two that arrive before the message thread gets
    // round to them are both carried out.
    pendingButtonPresses.fetch_add (1);
    messageThreadCall.trigger();
}

void Glove::updateBattery (const Battery& battery) noexcept
{
    // A report of 85 is kept as 0.85. This happens before the queue is tried, so getBatteryLevel
    // is current even when the queue is full.
    batteryLevel.store (battery.percentage / 100.0f);

    // The kind reports from one receive thread, the one writer this queue takes.
    const auto scope = batteryFifo.write (1);

    // A single reading is never split across the ring's end, so it lands in the first block or,
    // with the queue full, nowhere. The ring keeps one slot empty, which is why 16384 slots hold
    // 16383 readings.
    if (scope.blockSize1 > 0)
        batteryQueue[(size_t) scope.startIndex1] = battery;
    else
        lostBatteryReadings.fetch_add (1);

    messageThreadCall.trigger();
}

// The atomic takes the state at once for any thread, while the juce::Value the user interface
// follows is changed on the message thread only. If several states arrive before that thread runs,
// it sees just the latest.
void Glove::setConnectionState (int state) noexcept
{
    latestConnectionState.store (state);

    if (onMessageThread())
    {
        connectionState = state;
    }
    else
    {
        connectionStatePending.store (true);
        messageThreadCall.trigger();
    }

    // The state is tested before the exchange, so disconnected and connecting do not use up the
    // flag. The first real connection clears it, and later reconnections leave the LED alone. A
    // rate of 0.2 Hz is one flash every 5 seconds.
    if ((state == connectedWireless || state == connectedUsb) && initialLedPending.exchange (false))
    {
        const ArgbColour colour (connectedLedColour);
        flashLed (colour, 0.2f);
        updateDeviceWithColour (colour);
    }
}

void Glove::showConnectedLed()
{
    // Clears the flag so that the next reported connection does not show the same greeting again.
    initialLedPending.store (false);
    const ArgbColour colour (connectedLedColour);
    flashLed (colour, 0.2f);
    updateDeviceWithColour (colour);
}

//==============================================================================
void Glove::forgetReportedStates() noexcept
{
    buttonStateForgotten.store (true);
    sensorInputs.forgetReportedStates();
    orientationProcessor.forgetReportedDirections();
}

void Glove::facingDirectionChanged (int direction)
{
    GloveInputs::setOneHot (*this, firstDirectionInput, numDirections, direction);
    setInputValueInt (currentDirectionInput, direction);
    currentDirection.store (direction);
}

void Glove::pointingSegmentChanged (int segment)
{
    // The range covers inputs 19 to 44. Segment 26, which stands for none, lies just past it.
    GloveInputs::setOneHot (*this, firstSegmentInput, numSegments, segment);
}

void Glove::gestureDetected (int type, float strength)
{
    switch (type)
    {
        case OrientationProcessor::wristFlick: setInputValueFloat (wristFlickInput, strength); break;
        case OrientationProcessor::slap: setInputValueFloat (slapInput, strength); break;
        case OrientationProcessor::drumHit: setInputValueFloat (drumHitInput, strength); break;
        default: break;
    }
}

//==============================================================================
void Glove::toggleCalibration()
{
    calibration.toggle();

    // The toggle has already moved the calibration on. If that finished it, the result is stored
    // in the tree and no window is needed; otherwise a calibration has just been started and the
    // user must be told what to do.
    if (calibration.getState() == SensorCalibration::finished)
    {
        setPropertyWithoutUndo (IDs::CalibrationParameters, calibration.toBase64());
        return;
    }

    // One window at a time: a second toggle while it is open leaves the calibration starting.
    auto* ui = deviceManager.getUserInterface();

    if (calibrationWindowOpen || ui == nullptr)
        return;

    calibrationWindowOpen = true;
    std::weak_ptr<Device> weak = weak_from_this();

    ui->showCalibrationWindow ({ "Calibrating...",
                                 "Close and open your hand slowly for about 10 seconds. Click 'OK' when done.",
                                 AlertSpec::Icon::none,
                                 { { "OK", 1 } } },
                               [weak]
                               {
                                   // The window may be closed after the glove has been removed;
                                   // the callback then does nothing.
                                   if (auto device = weak.lock())
                                       static_cast<Glove&> (*device).calibrationWindowClosed();
                               });
}

void Glove::calibrationWindowClosed()
{
    calibrationWindowOpen = false;
    // A calibration still waiting for its first flex values is given up before the state is read.
    // One that is already collecting is finished and stored by the toggle in the switch below.
    calibration.cancelIfStarting();

    switch (calibration.getState())
    {
        case SensorCalibration::idle:
            // No flex data came: the calibration the project had stays in force.
            if (const auto stored = tree[IDs::CalibrationParameters].toString(); stored.isNotEmpty())
                calibration.fromBase64 (stored);
            break;

        case SensorCalibration::collecting: toggleCalibration(); break;

        // Finished meanwhile by another toggle, which stored it.
        case SensorCalibration::starting:
        case SensorCalibration::finished: break;
    }
}

//==============================================================================
void Glove::outputValueReceived (juce::Identifier& output, juce::var value, float x)
{
    // Outputs this kind does not offer (the fade, flash and blink of the 2025 glove) do nothing.
    if (getOutputWithIdentifier (output) == nullptr)
        return;

    if (output == IDs::LEDColour)
    {
        const auto colour = decodeColour (value);
        updateLedColour (colour);
        updateDeviceWithColour (colour);
        // Mode 0 makes a later blink return to a steady colour. The flash branch stores 1 instead.
        ledMode.store (0);
    }
    else if (output == IDs::LEDColourWithRamp)
    {
        const auto decoded = decodeColourWithParameter (value);
        setLedColourWithRamp (decoded.colour, decoded.parameter);
        updateDeviceWithColour (decoded.colour);
        ledMode.store (0);
    }
    else if (output == IDs::LEDColourFlash)
    {
        const auto decoded = decodeColourWithParameter (value);
        flashLed (decoded.colour, decoded.parameter);
        updateDeviceWithColour (decoded.colour);
        // Stored before the mode, so a blink restore that reads mode 1 finds the rate that belongs
        // to it.
        flashRate.store (decoded.parameter);
        ledMode.store (1);
    }
    else if (output == IDs::LEDColourBlink)
    {
        // A blink that arrives while another is running is dropped. Otherwise the colour saved
        // below would be the first blink's own, and the LED would never get back to what it showed
        // before.
        if (blinkActive.exchange (true))
            return;

        // Must come before updateDeviceWithColour, which overwrites ledColour with the blink's
        // colour. The mode is left untouched so that the restore knows whether the LED was
        // flashing.
        colourBeforeBlink.store (ledColour.load());
        const auto decoded = decodeColourWithParameter (value);
        blinkLed (decoded.colour, decoded.parameter);
        updateDeviceWithColour (decoded.colour);
        scheduleBlinkRestore (blinkRestoreDelay (decoded.parameter));
    }
    else if (output == IDs::LEDColourGradient)
    {
        // The value holds the gradient and x picks the place on it. With bounds 1 and 127, an x of
        // 64 is (64 - 1) / 126 = 0.5, an even mix of the two colours. An x that is not a number
        // leaves the LED as it is.
        const auto colour = colourOfGradientAt (decodeColourGradient (value), x);

        if (! colour)
            return;

        updateLedColour (*colour);
        updateDeviceWithColour (*colour);
        ledMode.store (0);
    }
    else if (output == IDs::VibrationMotor)
    {
        const auto index = (int) value;

        // The stored value is a position in the list, while the hardware is sent that effect's
        // code. A position outside the list triggers nothing.
        if (juce::isPositiveAndBelow (index, (int) hapticEffects.size()))
            triggerVibrationMotor (hapticEffects[(size_t) index].code);
    }
    else if (output == IDs::SetForwards)
    {
        setForwards();
    }
}

// Like the three operations after it, this leaves ledMode and flashRate alone, so what a blink
// restores to is still decided by the mapping outputs.
void Glove::showLedColour (const ArgbColour& colour)
{
    updateLedColour (colour);
    updateDeviceWithColour (colour);
}

void Glove::showLedColourWithRamp (const ArgbColour& colour, float seconds)
{
    setLedColourWithRamp (colour, seconds);
    updateDeviceWithColour (colour);
}

void Glove::showFlashingLed (const ArgbColour& colour, float rateHz)
{
    flashLed (colour, rateHz);
    updateDeviceWithColour (colour);
}

void Glove::showBlinkingLed (const ArgbColour& colour, float seconds)
{
    blinkLed (colour, seconds);
    updateDeviceWithColour (colour);
}

void Glove::updateDeviceWithColour (const ArgbColour& colour) noexcept
{
    ledColour.store (colour.getARGB());

    if (onMessageThread())
    {
        callStatusListeners (IDs::LEDColour, colour.toString());
        return;
    }

    // The colour is stored before the flag. The other way round, the message thread could clear
    // the flag, read the old colour and never tell the new one. Colours that arrive faster than it
    // runs are merged into the last.
    pendingStatusColour.store (colour.getARGB());
    statusColourPending.store (true);
    messageThreadCall.trigger();
}

void Glove::scheduleBlinkRestore (int delayMs) noexcept
{
    if (onMessageThread())
    {
        // A blink time of 0 gives a delay of 0, raised to 1 ms here so that the restore still
        // comes and blinkActive is cleared.
        blinkRestoreTimer.startTimer (juce::jmax (1, delayMs));
        return;
    }

    pendingBlinkDelay.store (delayMs);
    messageThreadCall.trigger();
}

void Glove::BlinkRestoreTimer::timerCallback()
{
    // Makes the timer fire once per blink.
    stopTimer();
    glove.restoreAfterBlink();
}

// Brings back what the LED showed before the blink. A 2 Hz flash resumes at 2 Hz in its old
// colour; a solid, faded or gradient colour returns as a steady one.
void Glove::restoreAfterBlink()
{
    blinkActive.store (false);
    const ArgbColour previous (colourBeforeBlink.load());

    if (ledMode.load() == 1)
        flashLed (previous, flashRate.load());
    else
        updateLedColour (previous);

    updateDeviceWithColour (previous);
}

//==============================================================================
bool Glove::onMessageThread() const noexcept
{
    // Asks without creating, because a message manager created here would take the calling receive
    // thread for the message thread. With none, the answer is no and the work is queued.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm != nullptr && mm->isThisTheMessageThread();
}

// A plain function for AsyncDeviceCall to hold. The cast is valid because the call was built with
// this glove as its device.
void Glove::handleQueuedWorkOf (Device& device) { static_cast<Glove&> (device).handleQueuedWork(); }

// One posted message serves all kinds of work, so each call looks at every one of them. Each
// exchange takes the work and resets its mark in one step, so nothing is done twice.
void Glove::handleQueuedWork()
{
    // The flag is cleared before the state is read. A state that arrives in between sets the flag
    // again and triggers another call.
    if (connectionStatePending.exchange (false))
        connectionState = latestConnectionState.load();

    if (statusColourPending.exchange (false))
        callStatusListeners (IDs::LEDColour, ArgbColour (pendingStatusColour.load()).toString());

    // What waits now, all of it; readings that arrive meanwhile have asked for a call of their own.
    for (auto ready = batteryFifo.getNumReady(); ready > 0; --ready)
    {
        Battery battery;

        {
            // The inner block ends the read as soon as the reading is copied, which frees its slot
            // for the receive thread before the slower listeners run.
            const auto scope = batteryFifo.read (1);
            battery = batteryQueue[(size_t) scope.startIndex1];
        }

        batteryEstimator.addReading (battery);
        // The time is when the message thread took the reading out, so readings that waited
        // together get nearly the same one.
        batteryReport.addSample ({ battery, getClock().currentTimeMillis() });
        // Listeners get the estimator's level, which already includes this reading, rather than
        // the percentage the glove sent.
        callStatusListeners (IDs::BatteryPercentage, batteryEstimator.getLevel());
        callStatusListeners (IDs::BatteryMinutesRemaining, battery.minutesRemaining);
        callStatusListeners (IDs::BatteryIsCharging, battery.isCharging ? 1 : 0);
    }

    // Said once, with its count; what is lost after that is added up and told when the glove goes.
    if (const auto lost = lostBatteryReadings.exchange (0); lost > 0)
    {
        batteryReadingsLost += lost;

        if (batteryReadingsLostWhenTold == 0)
        {
            // Stays at this count from now on. The destructor compares it with the final total to
            // see whether more were lost.
            batteryReadingsLostWhenTold = batteryReadingsLost;
            std::cerr << "Korvel: " << lost << " battery readings of " << tree[IDs::UserDeviceName].toString()
                      << " were lost while the program was busy; any more are counted and told when the glove goes."
                      << std::endl;
        }
    }

    // The presses are used up even when no behaviour is set, so choosing one later does not replay
    // old presses.
    for (auto presses = pendingButtonPresses.exchange (0); presses > 0; --presses)
    {
        const auto behaviour = predefinedButtonBehaviour.load();

        if (behaviour == setForwardsBehaviour || behaviour == setForwardsAndVibrateBehaviour)
            setForwards();

        if (behaviour == setForwardsAndVibrateBehaviour)
            triggerVibrationMotor (getButtonVibrationEffect());
    }

    // Here -1 means that nothing is waiting, which leaves 0 free as a real delay. The timer is
    // started here because the blink itself came in on another thread.
    if (const auto delay = pendingBlinkDelay.exchange (-1); delay >= 0)
        blinkRestoreTimer.startTimer (juce::jmax (1, delay));
}
