/*
 * Turns a ring's Bluetooth messages into device inputs and sends LED patterns and set-forwards
 * commands back. connect looks up the remembered address and either hands the device it finds to
 * connectToDevice or opens the discovery window; connectToDevice builds the RingApiDevice, whose
 * messages arrive in handleRingMessage, possibly off the message thread. That method sets inputs
 * directly but posts whatever touches the link, the status listeners or alerts to the message
 * thread. The connection state is therefore kept twice, as an atomic for the message handler and
 * as a value for the message thread, and the attempt counter ties a posted result to the link that
 * produced it.
 */
#include "devices/ring/HaloRing.h"

#include "core/Alerts.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/DirectionInputs.h"
#include "devices/ring/BleIDs.h"
#include "devices/ring/HaloRingIDs.h"

#include <cmath>

namespace
{
constexpr int movement = (int) DeviceInputType::Movement;
constexpr int qualifier = (int) DeviceInputType::Qualifier;
constexpr int event = (int) DeviceInputType::Event;

constexpr float twoPi = 6.2831855f, pi = 3.1415927f;

/** The ring is worn on the right hand unless HandToUse says left (1). */
constexpr int leftHand = 1, rightHand = 2;

using halo::RingApi::Query;

Query request (std::uint8_t id) { return { halo::RingApi::requestType, id, 0 }; }

/** A block of 45 dark LEDs in the framework's memory-block text: what the LED output starts from. */
juce::String darkDisplay()
{
    // Zero-filled, and written by JUCE as "45." followed by the encoded bytes; readDisplayValue
    // relies on that leading count.
    juce::MemoryBlock block (halo::RingApi::numLeds, true);
    return block.toBase64Encoding();
}
} // namespace

//==============================================================================
DeviceKind HaloRing::kind() { return { IDs::HaloRingDevice, "Halo Ring", creator() }; }

bool HaloRing::isRingFirmwareSupported (int major, int minor, int patch) noexcept
{
    // Compared field by field, so 1.7.5, 1.8.0 and 2.0.0 pass, while 1.7.4 and 0.9.9 do not.
    if (major >= 2)
        return true;

    return major == 1 && (minor > 7 || (minor == 7 && patch >= 5));
}

HaloRing::HaloRing (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::HaloRingDevice, "Halo Ring"),
      ClockTimer (manager.getEngine().getClock()),
      discovery (manager.getEngine().service<HaloRingDiscoverer>())
{
    declareProperty (IDs::DeviceAddress, juce::String());
    declareProperty (IDs::HandToUse, rightHand);

    discovery.start();
    discovery.addListener (this);

    addInputsAndOutputs();
    // Has to exist before a link can, since handleRingMessage uses it without a null check.
    dataStreamAnalyser = connectionAnalyser.addStream ("Data Stream", 100.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);
    setTree (deviceTree);
}

HaloRing::~HaloRing()
{
    stopTimer();

    discovery.removeListener (this);

    // The link goes before the analyser, because a message still arriving would call
    // packetReceived on it.
    apiDevice = nullptr;
    dataStreamAnalyser.reset();
    connectionAnalyser.stopTimer();

    if (auto* ui = deviceManager.getUserInterface())
        ui->closeDiscoveryWindow (*this);
}

void HaloRing::addInputsAndOutputs()
{
    const auto orientation = addInputGroup ("Orientation");

    for (auto* id : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw })
        addInputToGroup (orientation, *id, {}, movement);

    const auto buttons = addInputGroup ("Button");
    // The position in these arrays is the button number a ButtonRecord carries: 0 is A, 1 is B, 2
    // is C.
    const juce::Identifier* states[] = { &IDs::ButtonStateA, &IDs::ButtonStateB, &IDs::ButtonStateC };
    const juce::Identifier* longPresses[] = { &IDs::ButtonLongPressA, &IDs::ButtonLongPressB, &IDs::ButtonLongPressC };
    const juce::Identifier* extraLongPresses[] = { &IDs::ButtonExtraLongPressA, &IDs::ButtonExtraLongPressB,
                                                   &IDs::ButtonExtraLongPressC };
    const char letters[] = { 'A', 'B', 'C' };

    for (size_t b = 0; b < 3; ++b)
        addInputToGroup (buttons, *states[b], juce::String ("Button ") + letters[b], qualifier);

    for (size_t b = 0; b < 3; ++b)
        addInputToGroup (buttons, *longPresses[b], juce::String ("Button ") + letters[b] + " Long Press", event);

    for (size_t b = 0; b < 3; ++b)
        addInputToGroup (buttons, *extraLongPresses[b], juce::String ("Button ") + letters[b] + " Extra Long Press",
                         event);

    const auto tap = addInputGroup ("Tap");
    addInputToGroup (tap, IDs::TapEvent, "Tap Event", event);
    addInputToGroup (tap, IDs::TapSignal, "Tap Signal", movement);

    const auto directions = addInputGroup ("Direction");

    for (auto* id : DirectionInputs::facing)
        addInputToGroup (directions, *id, id->toString(), qualifier);

    addInput (IDs::CurrentDirection, "Current Direction");

    pitchInput = getIndexOfInput (IDs::Pitch);
    rollInput = getIndexOfInput (IDs::Roll);
    yawInput = getIndexOfInput (IDs::Yaw);
    tapEventInput = getIndexOfInput (IDs::TapEvent);
    tapSignalInput = getIndexOfInput (IDs::TapSignal);
    currentDirectionInput = getIndexOfInput (IDs::CurrentDirection);

    for (size_t b = 0; b < 3; ++b)
    {
        buttonStateInputs[b] = getIndexOfInput (*states[b]);
        longPressInputs[b] = getIndexOfInput (*longPresses[b]);
        extraLongPressInputs[b] = getIndexOfInput (*extraLongPresses[b]);
    }

    // The order of DirectionInputs::facing must match the numbers findFaceDirection returns,
    // because updateOrientation compares this position with the direction.
    for (size_t i = 0; i < directionInputs.size(); ++i)
        directionInputs[i] = getIndexOfInput (*DirectionInputs::facing[i]);

    auto* ui = deviceManager.getUserInterface();
    auto* forwards = addOutput (IDs::SetForwards, "Set Forwards", 0);

    if (ui != nullptr)
        forwards->editor = ui->createFeedbackEditor (DeviceUserInterface::FeedbackEditor::empty());

    auto* display = addOutput (IDs::UpdateDisplay, "Update LEDs", darkDisplay());

    if (ui != nullptr)
        display->editor = ui->createFeedbackEditor (DeviceUserInterface::FeedbackEditor::ledGrid());
}

//==============================================================================
void HaloRing::valueTreePropertyChanged (juce::ValueTree& changedTree, const juce::Identifier& property)
{
    Device::valueTreePropertyChanged (changedTree, property);

    // hand is a copy of the property that the message handler can read off the message thread
    // without touching the tree.
    if (changedTree == tree && property == IDs::HandToUse)
        hand.store ((int) tree[IDs::HandToUse]);
}

void HaloRing::refreshFromTree() { hand.store ((int) tree.getProperty (IDs::HandToUse, rightHand)); }

juce::Component* HaloRing::createDeviceFeedbackSummaryComponent (juce::Identifier& output, juce::ValueTree&)
{
    auto* ui = deviceManager.getUserInterface();

    if (ui == nullptr)
        return nullptr;

    if (output == IDs::SetForwards)
        return ui->createTextSummary ("Set Forwards");

    if (output == IDs::UpdateDisplay)
        return ui->createTextSummary ("Update LEDs");

    return nullptr;
}

// Both outputs go through post, because apiDevice is replaced and destroyed on the message thread;
// the value is captured by copy to outlive this call.
void HaloRing::outputValueReceived (juce::Identifier& output, juce::var value, float)
{
    if (output == IDs::SetForwards)
        post ([] (HaloRing& ring) { ring.setForwards(); });
    else if (output == IDs::UpdateDisplay)
        post ([value] (HaloRing& ring) { ring.sendDisplay (value); });
}

// Runs the function later on the message thread. The weak reference is resolved only there, so a
// ring deleted in the meantime makes the call do nothing.
void HaloRing::post (std::function<void (HaloRing&)> function)
{
    juce::MessageManager::callAsync (
        [weak = weakThis, function = std::move (function)]
        {
            if (auto* ring = weak.get())
                function (*ring);
        });
}

//==============================================================================
void HaloRing::connect (bool showWindow)
{
    const auto address = tree[IDs::DeviceAddress].toString();

    if (address.isEmpty() || showWindow)
        return openConnectionWindow();

    auto& discoverer = deviceManager.getEngine().service<HaloRingDiscoverer>();
    discoverer.start();

    // A remembered ring that the discoverer does not know at this moment is not waited for; the
    // window opens instead, so that one can be chosen.
    if (auto found = discoverer.getDevice (address, DiscoveredDevice::bluetooth))
        connectToDevice (found);
    else
        openConnectionWindow();
}

void HaloRing::openConnectionWindow()
{
    auto* ui = deviceManager.getUserInterface();
    auto& discoverer = deviceManager.getEngine().service<HaloRingDiscoverer>();

    if (ui == nullptr)
        return;

    discoverer.start();

    DeviceUserInterface::DiscoveryWindow window { "Connect to a Halo Device", {}, "halo-ring", 1.0f };
    window.serialNumberLength = 17; // a whole Bluetooth address, "ab-89-67-45-23-01": twelve would cut it
    ui->showDiscoveryWindow (deviceManager, *this, discoverer, window);
}

// Replaces the current link with one to the given device. Returning early, for a null device, an
// address the adapter has no node for or a link that already has that node, leaves link and
// connection state as they were.
void HaloRing::connectToDevice (std::shared_ptr<DiscoveredDevice> device)
{
    if (device == nullptr)
        return;

    auto& discoverer = deviceManager.getEngine().service<HaloRingDiscoverer>();
    discoverer.start();

    const auto address = device->serialNumber;

    // Stored before the node is looked up, so the choice is remembered even if the adapter does
    // not list the ring now; an unchanged address is not written again.
    if (tree[IDs::DeviceAddress].toString() != address)
        setPropertyWithoutUndo (IDs::DeviceAddress, address);

    auto& adapter = discoverer.getAdapter();
    const auto node = adapter.tree.getChildWithProperty (halo::BleIDs::address, address);

    if (! node.isValid())
        return;

    // The link to this very ring is up or coming up: a second connect would be refused and leave it connecting.
    if (apiDevice != nullptr && apiDevice->getTransport().getNode() == node)
        return;

    // State and attempt are set before the new device exists: its first message may come on
    // another thread, and handleRingMessage must capture the new number and not have its connected
    // overwritten here.
    setConnectionState (connecting);
    connectionAttemptTime = getClock().currentTimeMillis();
    ++attempt;

    // An old link to the same ring goes first, so that its disconnect cannot end the new one.
    std::unique_ptr<halo::RingApiDevice> previous = std::move (apiDevice);

    if (previous != nullptr && previous->getTransport().getAddress() == address)
        previous = nullptr;

    apiDevice = std::make_unique<halo::RingApiDevice> (
        getClock(), std::make_unique<halo::BleTransport> (adapter, address),
        [this] (Query query, std::span<const std::byte> payload) { handleRingMessage (query, payload); });

    previous = nullptr;
    infoRequested = false;
    startTimer (timerIntervalMs);
}

void HaloRing::disconnect()
{
    // Taken out first: its disconnect may bring this back here, through the discoverer.
    auto previous = std::move (apiDevice);
    previous = nullptr;
    setConnectionState (disconnected);
}

void HaloRing::setConnectionState (int newState)
{
    connectionStateValue = newState;
    connectionState.store (newState);
}

void HaloRing::ringDeviceLost (const juce::String& address)
{
    // Only an established link is ended here; one still connecting is left to the timeout in
    // timerCallback. The address check ignores the loss of other rings.
    if ((int) connectionStateValue.getValue() == connected && address.isNotEmpty() &&
        address == tree[IDs::DeviceAddress].toString())
        disconnect();
}

//==============================================================================
void HaloRing::timerCallback()
{
    if (apiDevice != nullptr)
    {
        // Asked at every tick, also while connecting: any message that comes back takes the link
        // to connected in handleRingMessage.
        apiDevice->sendQuery (request (halo::RingApi::battery));

        if (! infoRequested)
        {
            apiDevice->sendQuery (request (halo::RingApi::deviceInformation));
            infoRequested = true;
        }
    }

    // Milliseconds become seconds, so 2500 counts as 2.5. Dropping the device also makes a
    // connected report that is already posted do nothing, since it checks apiDevice.
    if ((int) connectionStateValue.getValue() == connecting &&
        (double) (getClock().currentTimeMillis() - connectionAttemptTime) * 0.001 > connectionTimeoutSeconds)
    {
        apiDevice = nullptr;
        setConnectionState (disconnected);
    }
}

void HaloRing::setForwards()
{
    if (apiDevice != nullptr)
        apiDevice->sendQuery (request (halo::RingApi::setForwards));
}

bool HaloRing::readDisplayValue (const juce::var& value, juce::MemoryBlock& block)
{
    // The text must start with the LED count and a dot, "45."; one starting "44." or "-1.", or
    // holding no dot, is refused before the reader sees it.
    const auto text = value.toString();

    // The framework's reader allocates whatever length the text states, even a negative one.
    if (! text.containsChar ('.') ||
        text.upToFirstOccurrenceOf (".", false, false).trim().getIntValue() != (int) halo::RingApi::numLeds)
        return false;

    juce::MemoryBlock read;

    if (! read.fromBase64Encoding (text) || read.getSize() != halo::RingApi::numLeds)
        return false;

    block = std::move (read);
    return true;
}

void HaloRing::sendDisplay (const juce::var& value)
{
    juce::MemoryBlock block;

    if (! readDisplayValue (value, block))
        return;

    std::array<std::byte, halo::RingApi::numLeds> leds;
    // Cells are signed: 1 to 127 light an LED fully, while 0 and bytes from 0x80 up, read as
    // negative, leave it dark.
    const auto* grid = static_cast<const std::int8_t*> (block.getData());
    // When turned, LED 0 takes cell 44, LED 10 takes cell 34 and the middle one, 22, keeps its
    // own.
    const bool turned = hand.load() != rightHand;

    // Worn on the left hand, the ring is upside down: the pattern turns by 180 degrees.
    for (size_t k = 0; k < leds.size(); ++k)
        leds[k] = grid[turned ? leds.size() - 1 - k : k] > 0 ? std::byte { 0xff } : std::byte { 0x00 };

    if (apiDevice != nullptr)
        apiDevice->sendQueryWithPayload (
            { halo::RingApi::requestType, halo::RingApi::ledDisplay, (std::uint16_t) leds.size() }, leds);
}

//==============================================================================
void HaloRing::handleRingMessage (Query query, std::span<const std::byte> payload)
{
    // The first message of any kind proves the link. Storing connected in the atomic at once keeps
    // the messages that follow from posting again before the message thread has caught up.
    if (const auto state = connectionState.load(); state == disconnected || state == connecting)
    {
        connectionState.store (connected);
        post (
            [thisAttempt = attempt.load()] (HaloRing& ring)
            {
                // Not when the attempt that heard the ring has been dropped or replaced meanwhile.
                if (ring.attempt.load() == thisAttempt && ring.apiDevice != nullptr)
                    ring.setConnectionState (connected);
            });
    }

    switch (query.id)
    {
        case halo::RingApi::dataStream:
            if (const auto record = halo::RingApi::readDataStream (payload))
            {
                dataStreamAnalyser->packetReceived();
                updateOrientation (record->roll, record->pitch, record->yaw);

                // The event input is set only for a record flagged as a tap, the signal input for
                // every record read; both get the value clamped to 0..1.
                const auto tap = juce::jlimit (0.0f, 1.0f, record->tapValue);

                if (record->tapped)
                    setInputValueFloat (tapEventInput, tap);

                setInputValueFloat (tapSignalInput, tap);
            }
            break;

        case halo::RingApi::battery:
            if (const auto record = halo::RingApi::readBattery (payload))
            {
                // Values are captured rather than the payload span, whose bytes may be gone when
                // the call runs; 85 percent is passed on as 0.85.
                post (
                    [level = record->percentage / 100.0f, charging = (int) record->charging] (HaloRing& ring)
                    {
                        ring.callStatusListeners (IDs::BatteryPercentage, level);
                        ring.callStatusListeners (IDs::BatteryIsCharging, charging);
                    });
            }
            break;

        case halo::RingApi::deviceInformation:
            if (const auto record = halo::RingApi::readDeviceInformation (payload))
            {
                post ([major = (int) record->major, minor = (int) record->minor, patch = (int) record->patch] (
                          HaloRing& ring) { ring.checkFirmwareVersion (major, minor, patch); });
            }
            break;

        case halo::RingApi::buttonEvent:
            if (const auto record = halo::RingApi::readButton (payload))
                handleButton (*record);
            break;

        default: break;
    }
}

void HaloRing::handleButton (const halo::RingApi::ButtonRecord& record)
{
    // Keeps a button number above 2 from indexing past the three-element input arrays.
    if (record.button >= 3)
        return;

    const auto b = (size_t) record.button;

    // Actions 1, 2, 3 in a row give state 1, long press 1, state 0; 1, 2, 4, 5 add the extra long
    // press before the state falls.
    switch (record.action)
    {
        case 1: setInputValueInt (buttonStateInputs[b], 1); break;
        case 0:
        case 3:
        case 5: setInputValueInt (buttonStateInputs[b], 0); break;
        case 2: setInputValueInt (longPressInputs[b], 1); break;
        case 4: setInputValueInt (extraLongPressInputs[b], 1); break;
        default: break;
    }
}

void HaloRing::updateOrientation (float roll, float pitch, float yaw)
{
    // Read once, so that one record is handled with the same hand throughout, even if the property
    // changes meanwhile.
    const auto h = hand.load();
    const auto mirrored = [h] (float value) { return h == leftHand ? 1.0f - value : value; };

    // Radians map to 0..1 with 0.5 at zero: roll and yaw over a full turn, pitch over half a turn.
    // A roll of pi / 2 gives 0.25 + 0.5 = 0.75, or 0.25 when mirrored for the left hand; yaw is
    // not mirrored.
    setInputValueFloat (rollInput, mirrored (juce::jlimit (0.0f, 1.0f, roll / twoPi + 0.5f)));
    setInputValueFloat (pitchInput, mirrored (juce::jlimit (0.0f, 1.0f, pitch / pi + 0.5f)));
    setInputValueFloat (yawInput, juce::jlimit (0.0f, 1.0f, yaw / twoPi + 0.5f));

    // The direction lookup takes angles, not the 0..1 values, so mirroring here means negating
    // roll and pitch: -pi / 2 corresponds to the mirrored 0.25.
    const auto s = h == rightHand ? 1.0f : -1.0f;
    const auto direction = directionTable.findFaceDirection (RotationMatrix::fromEulerAngles (s * roll, s * pitch, yaw),
                                                             faceDirectionToleranceDegrees);

    // Between faces the last direction stays active, and an unchanged one is not sent again.
    if (direction == DirectionTable::noFacingDirection || direction == currentDirection)
        return;

    currentDirection = direction;

    for (size_t i = 0; i < directionInputs.size(); ++i)
        setInputValueInt (directionInputs[i], (int) i == direction ? 1 : 0);

    setInputValueInt (currentDirectionInput, direction);
}

// Listeners get the version even when it is too old; the alert only informs, and the link is kept.
void HaloRing::checkFirmwareVersion (int major, int minor, int patch)
{
    const auto version = juce::String (major) + "." + juce::String (minor) + "." + juce::String (patch);
    callStatusListeners (IDs::FirmwareVersion, version);

    if (isRingFirmwareSupported (major, minor, patch))
        return;

    AlertSpec spec;
    spec.title = firmwareAlertTitle;
    spec.message = "To work correctly in Korvel, your Halo device must be using Halo firmware v1.7.5 or later. "
                   "You are using v" +
                   version + ". You can update using the Halo Softwave app.";
    spec.icon = AlertSpec::Icon::none;
    spec.buttons = { { "OK", 0 } };
    deviceManager.getAlerts().show (spec, {});
}
