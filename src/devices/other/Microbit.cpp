/*
 * Turns a micro:bit's reports into the inputs of a device and tracks whether its stored board is
 * connected. The tree holds the board id; a copy in storedBoardId lets accepts() compare it on the
 * reporting thread, and acceleration, button, pin and heading reports pass that test before they
 * are scaled and written. Inputs are written by position, so the order in which
 * addInputsAndOutputs() adds them has to match InputIndex. Connection changes all go through
 * updateConnectionState(), which belongs on the message thread.
 */
#include "devices/other/Microbit.h"

#include "core/ModelIDs.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/other/MicrobitIDs.h"

#include <algorithm>

namespace
{
constexpr int microbitMovement = (int) DeviceInputType::Movement;
constexpr int microbitQualifier = (int) DeviceInputType::Qualifier;
constexpr int microbitEvent = (int) DeviceInputType::Event;

// Position in this table is the pin index used in reports and in firstPinInput + pin, so entries
// must not be reordered. The last two, 17 and 18, are pins 19 and 20.
const juce::Identifier* const pinInputs[Microbit::numPins] = {
    &IDs::DigitalPin0,  &IDs::DigitalPin1,  &IDs::DigitalPin2,  &IDs::DigitalPin3,  &IDs::DigitalPin4,
    &IDs::DigitalPin5,  &IDs::DigitalPin6,  &IDs::DigitalPin7,  &IDs::DigitalPin8,  &IDs::DigitalPin9,
    &IDs::DigitalPin10, &IDs::DigitalPin11, &IDs::DigitalPin12, &IDs::DigitalPin13, &IDs::DigitalPin14,
    &IDs::DigitalPin15, &IDs::DigitalPin16, &IDs::DigitalPin19, &IDs::DigitalPin20,
};

/** A pin's display name: the connector's number, and which boards have it ([v1], [v2], or [X] for neither). */
juce::String pinDisplayName (int index)
{
    // Index 16 is pin 16, but 17 becomes 19 and 18 becomes 20.
    const auto number = index < 17 ? index : index + 2;
    juce::String name = "Digital Pin " + juce::String (number);

    // The cases are indices, not pin numbers: 17 and 18 here label pins 19 and 20.
    switch (index)
    {
        case 3:
        case 4:
        case 6:
        case 7:
        case 10: return name + " [v1]";
        case 5:
        case 11: return name + " [X]";
        case 17:
        case 18: return name + " [v2]";
        default: return name;
    }
}

/** Pins 5 and 11 carry the buttons: they never report as pins. */
bool isReportedPin (int pin) noexcept { return pin >= 0 && pin < Microbit::numPins && pin != 5 && pin != 11; }

// Maps -1024 ... 1024 to 0 ... 1 and holds anything beyond at the ends: 0 gives 0.5, 512 gives
// 0.75 and 3000 gives 1.
float scaledAcceleration (int value) noexcept
{
    return (juce::jlimit (-1.0f, 1.0f, (float) value / 1024.0f) + 1.0f) * 0.5f;
}
} // namespace

//==============================================================================
const juce::Identifier& Microbit::getPinInput (int pinIndex)
{
    // The assertion acts in debug builds only; otherwise an index out of range gets the nearest
    // pin, 25 giving the last one.
    jassert (pinIndex >= 0 && pinIndex < numPins);
    return *pinInputs[juce::jlimit (0, numPins - 1, pinIndex)];
}

DeviceKind Microbit::kind() { return { IDs::MicrobitDevice, "Microbit", creator() }; }

Microbit::Microbit (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::MicrobitDevice, "Microbit"),
      boards (manager.getEngine().service<MicrobitManager>())
{
    declareProperty (IDs::ConnectedMicrobitId, juce::String());
    declareProperty (IDs::MicrobitModel, 1);
    declareProperty (IDs::Colour, juce::String (defaultColour));
    addInputsAndOutputs();
    setTree (deviceTree);

    // accelerationReceived() and headingReceived() use these streams without a null test, so both
    // must exist before the first report is delivered.
    orientationStream = connectionAnalyser.addStream ("Orientation", orientationRate);
    magnetometerStream = connectionAnalyser.addStream ("Magnetometer", orientationRate);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);
}

Microbit::~Microbit()
{
    // A transport may have registered the device: it must not report to it any more.
    boards.removeListener (this);

    // Cancelled after the listener is removed, since a board list change arriving in between could
    // otherwise trigger a new update on a device being destroyed.
    connectionUpdate.cancelPendingUpdate();
    connectionAnalyser.stopTimer();
    orientationStream.reset();
    magnetometerStream.reset();

    if (auto* ui = deviceManager.getUserInterface())
        ui->closeDiscoveryWindow (*this);
}

void Microbit::addInputsAndOutputs()
{
    const auto orientation = addInputGroup ("Orientation");

    for (auto* id : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw })
        addInputToGroup (orientation, *id, {}, microbitMovement);

    const auto buttons = addInputGroup ("Buttons");
    addInputToGroup (buttons, IDs::ButtonA, "Button A", microbitQualifier);
    addInputToGroup (buttons, IDs::ButtonB, "Button B", microbitQualifier);
    addInputToGroup (buttons, IDs::ButtonALongPress, "Button A Long Press", microbitEvent);
    addInputToGroup (buttons, IDs::ButtonBLongPress, "Button B Long Press", microbitEvent);

    const auto drumHits = addInputGroup ("Drum Hits");
    addInputToGroup (drumHits, IDs::DrumHit, "Drum Hit", microbitEvent);

    const auto direction = addInputGroup ("Direction");
    addInputToGroup (direction, IDs::Down, "Down", microbitQualifier);
    addInputToGroup (direction, IDs::Forwards, "Forwards", microbitQualifier);
    addInputToGroup (direction, IDs::Up, "Up", microbitQualifier);

    addInput (IDs::CurrentDirection, "Current Direction");

    const auto pins = addInputGroup ("Pins (Digital)");

    // Pins 5 and 11 get inputs too, although digitalPinReceived() drops their reports: leaving
    // them out would shift the later pins away from firstPinInput + pin.
    for (int pin = 0; pin < numPins; ++pin)
        addInputToGroup (pins, *pinInputs[pin], pinDisplayName (pin), microbitQualifier);

    // 12 inputs come before the pins, so the table must end up with 12 + 19 = 31.
    jassert (getNumInputs() == numInputs);

    auto* forwards = addOutput (IDs::SetForwards, "Set Forwards", 0);

    if (auto* ui = deviceManager.getUserInterface())
        forwards->editor = ui->createFeedbackEditor (DeviceUserInterface::FeedbackEditor::empty());
}

//==============================================================================
void Microbit::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    Device::valueTreePropertyChanged (changedTree, property);

    // A ValueTree listener also hears of changes in child trees, whose properties are not the
    // device's own.
    if (changedTree != tree)
        return;

    if (property == IDs::ConnectedMicrobitId)
    {
        // The new id is published before the flag is cleared. The other way round, a report from
        // the previous board could be accepted in between.
        storedBoardId.set (tree[IDs::ConnectedMicrobitId].toString().toStdString());
        userDisconnected.store (false);
        updateConnectionState();
    }
    else if (property == IDs::MicrobitModel)
    {
        model.store ((int) tree[IDs::MicrobitModel]);
    }
}

// Takes over both stored properties together but leaves userDisconnected alone, so a disconnect by
// the user outlasts a refresh.
void Microbit::refreshFromTree()
{
    const auto id = tree[IDs::ConnectedMicrobitId].toString();
    storedBoardId.set (id.toStdString());
    model.store ((int) tree.getProperty (IDs::MicrobitModel, 1));

    if (id.isNotEmpty())
        updateConnectionState();
}

bool Microbit::accepts (const std::string& reportedId) const noexcept
{
    // A board may go on reporting after the user has disconnected; its data stops here.
    if (userDisconnected.load())
        return false;

    return storedBoardId.equals (reportedId);
}

juce::Component* Microbit::createDeviceFeedbackSummaryComponent (juce::Identifier& output, juce::ValueTree&)
{
    auto* ui = deviceManager.getUserInterface();

    if (ui != nullptr && output == IDs::SetForwards)
        return ui->createTextSummary ("Set Forwards");

    return nullptr;
}

void Microbit::outputValueReceived (juce::Identifier& output, juce::var, float)
{
    // The value is not read, so any value sent to this output sets forwards, 0 included.
    if (output == IDs::SetForwards)
        setForwards();
}

//==============================================================================
void Microbit::updateConnectionState()
{
    auto isListed = [this]
    {
        const auto id = tree[IDs::ConnectedMicrobitId].toString();

        // No stored board means not connected, even if a listed device had an empty serial number.
        if (id.isEmpty())
            return false;

        for (auto& found : deviceManager.getEngine().service<MicrobitManager>().getDevices ({}, DiscoveredDevice::any))
            if (found != nullptr && found->serialNumber == id)
                return true;

        return false;
    };

    connected = (! userDisconnected.load() && isListed()) ? 1 : 0;
}

void Microbit::askForConnectionUpdate()
{
    // On the message thread the state is up to date when this returns. From elsewhere the tree and
    // the juce::Value must not be touched, so the update is posted, and several requests made
    // before it runs end in one update.
    if (juce::MessageManager::existsAndIsCurrentThread())
        updateConnectionState();
    else
        connectionUpdate.triggerAsyncUpdate();
}

void Microbit::connect()
{
    // Cleared first, because updateConnectionState() gives 0 for as long as the flag is set.
    userDisconnected.store (false);

    if (tree[IDs::ConnectedMicrobitId].toString().isNotEmpty())
    {
        updateConnectionState();

        if (isConnected())
            return;
    }

    openConnectionWindow();
}

void Microbit::disconnect()
{
    // The stored id stays in the tree, so connect() can go back to the same board without the
    // window.
    userDisconnected.store (true);
    updateConnectionState();
}

void Microbit::openConnectionWindow()
{
    auto* ui = deviceManager.getUserInterface();
    auto& manager = deviceManager.getEngine().service<MicrobitManager>();

    if (ui == nullptr)
        return;

    DeviceUserInterface::DiscoveryWindow window { "Connect to a micro:bit", {}, "microbit", 0.7f };
    window.serialNumberLength = 8;
    ui->showDiscoveryWindow (deviceManager, *this, manager, window);
}

void Microbit::connectToDevice (std::shared_ptr<DiscoveredDevice> device)
{
    if (device == nullptr)
        return;

    // A changed id comes back through valueTreePropertyChanged(), which publishes it to the
    // reporting threads and updates the connection state.
    setPropertyWithoutUndo (IDs::ConnectedMicrobitId, device->serialNumber);
    userDisconnected.store (false);
}

// Takes the raw heading last reported, not the smoothed yaw. With forwards at 90, a report of 90
// aims the yaw at its centre, 0.5. Before the first heading report this stores 0.
void Microbit::setForwards() noexcept { forwardHeading.store (lastHeading.load()); }

bool Microbit::isReceivingData() const noexcept
{
    // Only acceleration reports count: a board sending nothing but headings is shown as not
    // receiving.
    return orientationStream != nullptr && orientationStream->getPacketRate() > 0.0f;
}

// The gaps between the three bands keep a pitch wavering at an edge from flicking between
// directions: 0.5 is forwards, 0.3 lies in a gap and gives -1.
int Microbit::directionFromPitch (float pitch) noexcept
{
    if (pitch >= 0.0f && pitch < 0.28333333f)
        return 0;

    if (pitch >= 0.38333336f && pitch < 0.61666667f)
        return 1;

    if ((double) pitch >= 0.7166666872799397 && pitch <= 1.0f)
        return 2;

    return -1;
}

//==============================================================================
void Microbit::modelReported (const std::string&, int reportedModel) { model.store (reportedModel); }

void Microbit::accelerationReceived (const std::string& reportedId, int x, int y, int z)
{
    if (! accepts (reportedId))
        return;

    orientationStream->packetReceived();

    // Only an increase of x counts: 100 to 900 gives 800, while 900 to 100 gives 0. It has to be
    // worked out before lastX is overwritten, and the first report is measured against 0.
    const auto rise = std::max (0.0f, (float) x - lastX);
    lastX = (float) x;
    lastY = (float) y;
    lastZ = (float) z;

    // The hit's strength is scaled by drumHitFullScale and capped: 750 gives 0.5, and 1500 or more
    // gives 1.
    if (const auto hit = drumHitDetector.processSample (rise); hit != 0.0f)
        setInputValueFloat (drumHitInput, std::min (1.0f, hit / drumHitFullScale));

    // Each report moves the smoothed value a fifth of the way to its target: from 0 towards 0.5 it
    // becomes 0.1, then 0.18.
    setInputValueFloat (rollInput, smooth (smoothedRoll, scaledAcceleration (x)));
    setInputValueFloat (pitchInput, smooth (smoothedPitch, scaledAcceleration (y)));

    const auto direction = directionFromPitch (smoothedPitch);

    // Between the bands nothing is written, so all four direction inputs keep their last values.
    if (direction < 0)
        return;

    setInputValueInt (downInput, direction == 0 ? 1 : 0);
    setInputValueInt (forwardsInput, direction == 1 ? 1 : 0);
    setInputValueInt (upInput, direction == 2 ? 1 : 0);
    setInputValueInt (currentDirectionInput, direction);
}

void Microbit::buttonReceived (const std::string& reportedId, int button, int state)
{
    if (! accepts (reportedId) || (button != 0 && button != 1))
        return;

    // States 1 and 2 both hold the button input at 1; state 2 sends the long-press event as well.
    setInputValueInt (button == 0 ? buttonAInput : buttonBInput, state > 0 ? 1 : 0);

    if (state == 2)
        setInputValueInt (button == 0 ? buttonALongPressInput : buttonBLongPressInput, 1);
}

void Microbit::digitalPinReceived (const std::string& reportedId, int pin, bool value)
{
    // The range test also keeps the position written below inside the pin inputs: pin 3 goes to
    // input 12 + 3 = 15. There a value of false gives 0 on model 1 and 1 on model 2.
    if (! accepts (reportedId) || ! isReportedPin (pin))
        return;

    // The V2 board reports its pins the other way round.
    setInputValueInt (firstPinInput + pin, (value != (model.load() == 2)) ? 1 : 0);
}

void Microbit::headingReceived (const std::string& reportedId, int headingDegrees)
{
    if (! accepts (reportedId))
        return;

    // Kept in raw degrees for setForwards(), which may read it from another thread.
    lastHeading.store (headingDegrees);

    // -179 ... 180 degrees from forwards; a heading outside 0 ... 359 is taken round the circle.
    auto angle = (int) (((juce::int64) headingDegrees - forwardHeading.load()) % 360);

    // The remainder keeps the sign of the difference: heading 10 with forwards at 350 gives -340,
    // which becomes 20 degrees here.
    if (angle < 0)
        angle += 360;

    // More than half a turn is counted the other way: 190 becomes -170.
    if (angle > 180)
        angle -= 360;

    // Straight ahead is 0.5, a quarter turn of 90 degrees is 0.75, and 180 reaches 1.
    setInputValueFloat (yawInput, smooth (smoothedYaw, (float) angle / 360.0f + 0.5f));
    magnetometerStream->packetReceived();
}

void Microbit::temperatureReceived (const std::string&, int)
{
    // The board reports its temperature, but the device has no input for it: the reading is dropped.
}
