#include "devices/sensormodule/SensorModuleDevice.h"

#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/FeedbackValues.h"
#include "devices/orientation/Quaternion.h"
#include "devices/orientation/RotationMatrix.h"
#include "devices/sensormodule/SensorModuleJson.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
constexpr int movement = (int) DeviceInputType::Movement;
constexpr int qualifier = (int) DeviceInputType::Qualifier;
constexpr int event = (int) DeviceInputType::Event;

/** Both battery values in one word, so that the message thread never sees half of a reading. */
juce::uint64 packBattery (float level, int status) noexcept
{
    return ((juce::uint64) std::bit_cast<juce::uint32> (level) << 32) | (juce::uint32) status;
}

/** The text of a library text record: at most its length, up to a zero byte. */
template <typename Record>
std::string_view textOf (const Record& record) noexcept
{
    const auto limit = (size_t) std::min<uint64_t> (record.text_length, sizeof (record.text));
    return { record.text, strnlen (record.text, limit) };
}
} // namespace

//==============================================================================
DeviceKind SensorModuleDevice::kind() { return { IDs::SensorModuleDevice, "IMU Module", creator() }; }

SensorModuleDevice::SensorModuleDevice (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Device (manager, IDs::SensorModuleDevice, "IMU Module"),
      link (*this, *this, connectionState, manager)
{
    auto& devices = link.startedDiscovery();

    declareProperty (IDs::DeviceSerialNumber, juce::String());
    declareProperty (IDs::ConnectionType, 0);
    addInputsAndOutputs();
    orientationProcessor.addListener (this);
    orientationStream = connectionAnalyser.addStream ("Orientation", 50.0f);
    connectionAnalyser.startTimer (ConnectionAnalyser::tickIntervalMs);
    setTree (deviceTree);

    link.getWatcher().onTimeout = [this] { disconnect(); };
    link.getWatcher().onReconnect = [this] { connect (false); };

    devices.addChangeListener (this);
}

SensorModuleDevice::~SensorModuleDevice()
{
    link.discovery().removeChangeListener (this);

    // Closed and freed before anything its callbacks reach goes: freeing waits for a callback still running.
    link.releaseAll();
    orientationStream.reset();
    connectionAnalyser.stopTimer();
    orientationProcessor.removeListener (this);
    cancelPendingUpdate();

    if (auto* ui = deviceManager.getUserInterface())
        ui->closeDiscoveryWindow (*this);
}

void SensorModuleDevice::addInputsAndOutputs()
{
    const auto orientation = addInputGroup ("Orientation");

    for (auto* id : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw })
        addInputToGroup (orientation, *id, {}, movement);

    const auto directions = addInputGroup ("Direction");

    for (auto* id : DirectionInputs::facing)
        addInputToGroup (directions, *id, id->toString(), qualifier);

    addInput (IDs::CurrentDirection, "Current Direction");

    const auto segments = addInputGroup ("Segments");

    for (auto& s : DirectionInputs::segments)
        addInputToGroup (segments, s.identifier, s.displayName, qualifier);

    const auto buttons = addInputGroup ("Buttons");
    addInputToGroup (buttons, IDs::ButtonAUp, "Button A Up", qualifier);
    addInputToGroup (buttons, IDs::ButtonADown, "Button A Down", qualifier);
    addInputToGroup (buttons, IDs::ButtonBUp, "Button B Up", qualifier);
    addInputToGroup (buttons, IDs::ButtonBDown, "Button B Down", qualifier);
    // Named in the module's own list, where a kind's prefix only cut the name off in the inputs column.
    addInputToGroup (buttons, IDs::ButtonPress, "Button Press", event);

    jassert (getNumInputs() == numInputs);

    using Editor = DeviceUserInterface::FeedbackEditor;
    auto* ui = deviceManager.getUserInterface();

    const auto addOutputWithEditor =
        [&] (const juce::Identifier& id, const juce::String& name, const juce::var& value, const Editor& editor)
    {
        auto* output = addOutput (id, name, value);

        if (ui != nullptr)
            output->editor = ui->createFeedbackEditor (editor);
    };

    const ArgbColour colour1 (0xff25cdbd), colour2 (0xffea299a);
    addOutputWithEditor (IDs::LEDColour, "LED Colour (Solid)", encodeColour (colour1), Editor::colour());
    addOutputWithEditor (IDs::LEDColourGradient, "LED Colour (Gradient)",
                         encodeColourGradient (colour1, colour2, 1.0f, 127.0f), Editor::colourGradient());
    addOutputWithEditor (IDs::SetForwards, "Set Forwards", 0, Editor::empty());
}

//==============================================================================
void SensorModuleDevice::refreshFromTree()
{
    if (! autoConnectPending)
        return;

    autoConnectPending = false;
    triggerAsyncUpdate();
}

void SensorModuleDevice::handleAsyncUpdate()
{
    // A module connected before reconnects by itself once its project is loaded.
    if (tree[IDs::DeviceSerialNumber].toString().isNotEmpty())
        connect (false);
}

juce::Component* SensorModuleDevice::createDeviceFeedbackSummaryComponent (juce::Identifier& output,
                                                                           juce::ValueTree& outputTree)
{
    auto* ui = deviceManager.getUserInterface();

    if (ui == nullptr)
        return nullptr;

    if (output == IDs::LEDColour)
        return ui->createColourSummary (deviceManager, outputTree,
                                        [] (const juce::var& v) { return decodeColour (v); });

    if (output == IDs::LEDColourGradient)
        return ui->createGradientSummary (deviceManager, outputTree);

    if (output == IDs::SetForwards)
        return ui->createTextSummary ("Set Forwards");

    return nullptr;
}

void SensorModuleDevice::outputValueReceived (juce::Identifier& output, juce::var value, float x)
{
    if (output == IDs::LEDColour)
    {
        setLEDColour (decodeColour (value));
    }
    else if (output == IDs::LEDColourGradient)
    {
        if (const auto colour = colourOfGradientAt (decodeColourGradient (value), x))
            setLEDColour (*colour);
    }
    else if (output == IDs::SetForwards)
    {
        setForwards();
    }
}

//==============================================================================
void SensorModuleDevice::connect (bool chooser)
{
    const auto serialNumber = tree[IDs::DeviceSerialNumber].toString();
    const int connectionType = tree[IDs::ConnectionType];

    if (serialNumber.isEmpty() || chooser)
    {
        showChooser();
        return;
    }

    link.scanAndConnect (serialNumber, connectionType, [this] (bool listMade) { notFound (listMade); });
}

void SensorModuleDevice::notFound (bool listMade)
{
    // Switched on later, back in reach, or heard once the announcement port is free: connected when it is listed,
    // without scanning the ports again and again meanwhile. It was not listed just now, whatever the last change
    // told: the list may have lost it and found it again before this device heard of either.
    waitingToBeHeard = true;
    listedByDiscovery = false;

    // Not found because nothing on the network can be heard: say so, rather than only staying red.
    if (listMade)
        if (const auto problem = link.discovery().getProblem(); problem.isNotEmpty())
            sendConnectionProblem (problem);
}

bool SensorModuleDevice::isListedByDiscovery() const
{
    const auto serialNumber = tree[IDs::DeviceSerialNumber].toString();
    return serialNumber.isNotEmpty() && link.discovery().getDevice (serialNumber, DiscoveredDevice::any) != nullptr;
}

void SensorModuleDevice::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The port that was held is free: what was said about it is over.
    if (link.discovery().isListening() && getConnectionProblem() == SensorModuleDeviceManager::describePortInUse())
        sendConnectionProblem ({});

    const bool listed = isListedByDiscovery();
    const bool firstHeard = listed && ! listedByDiscovery;
    listedByDiscovery = listed;

    // At once rather than at the watcher's next tick, which goes on trying while it stays disconnected.
    if (firstHeard && getConnectionState() == disconnected &&
        (waitingToBeHeard || link.getWatcher().isWirelessConnectionLost()) &&
        link.getWatcher().isConnectionWatchingEnabled())
        link.connectToListed (tree[IDs::DeviceSerialNumber].toString(), tree[IDs::ConnectionType]);
}

void SensorModuleDevice::showChooser()
{
    auto* ui = deviceManager.getUserInterface();
    auto& devices = link.startedDiscovery();

    if (ui == nullptr)
        return;

    ui->showDiscoveryWindow (deviceManager, *this, devices, { "Available IMU Module Devices...", {}, "varnock", 0.8f });
}

void SensorModuleDevice::connectToDevice (std::shared_ptr<DiscoveredDevice> device)
{
    link.connectTo (std::move (device));
}

void SensorModuleDevice::linkOpened (const juce::String& serialNumber, int kind, const juce::String& name)
{
    waitingToBeHeard = false;
    setPropertyWithoutUndo (IDs::DeviceSerialNumber, serialNumber);
    setPropertyWithoutUndo (IDs::ConnectionType, kind);

    if (name.isNotEmpty())
        setPropertyWithoutUndo (IDs::UserDeviceName, name);
}

void SensorModuleDevice::disconnect() { link.disconnect(); }

//==============================================================================
std::string SensorModuleDevice::makeColourCommand (ArgbColour colour)
{
    return sensorlink::makeJsonCommandColour ("colour", colour);
}

void SensorModuleDevice::setLEDColour (ArgbColour colour) { sendCommand (makeColourCommand (colour)); }

void SensorModuleDevice::strobe() { sendCommand (sensorlink::makeJsonCommandNull ("strobe")); }

void SensorModuleDevice::setForwards() { sendCommand (sensorlink::makeJsonCommandInt ("heading", 0)); }

void SensorModuleDevice::sendCommand (const std::string& command)
{
    // The reader keeps the connection from being freed while the command goes out, whichever thread this is.
    const auto current = link.readConnection();

    if (current)
        current->sendCommandAsync (command, {});
}

//==============================================================================
int SensorModuleDevice::toSensorLinkConnectionType (int discoveredKind) noexcept
{
    switch (discoveredKind)
    {
        case DiscoveredDevice::serial: return SENSORLINK_ConnectionTypeSerial;
        case DiscoveredDevice::udp: return SENSORLINK_ConnectionTypeUdp;
        case DiscoveredDevice::tcp: return SENSORLINK_ConnectionTypeTcp;
        case DiscoveredDevice::bluetooth: return SENSORLINK_ConnectionTypeBluetooth;
        default: return SENSORLINK_ConnectionTypeUsb;
    }
}

juce::String SensorModuleDevice::connectionTypeText (int libraryType)
{
    return SENSORLINK_connection_type_to_string ((SENSORLINK_ConnectionType) libraryType);
}

//==============================================================================
void SensorModuleDevice::handleQuaternionMessage (const sensorlink::SENSORLINK_QuaternionMessage& m) noexcept
{
    orientationStream->packetReceived();

    // A quaternion of no length (or not a number) has no orientation: the previous one stands.
    const auto lengthSquared = m.w * m.w + m.x * m.x + m.y * m.y + m.z * m.z;

    if (! (lengthSquared > 0.0f) || ! std::isfinite (lengthSquared))
        return;

    const Quaternion q (m.w, m.x, m.y, m.z); // of unit length
    const auto euler = quaternionToEulerDegrees (q.x, q.y, q.z, q.w);
    setInputValueFloat (pitchInput, euler.pitch / 180.0f + 0.5f);
    setInputValueFloat (rollInput, euler.roll / 360.0f + 0.5f);
    setInputValueFloat (yawInput, euler.yaw / 360.0f + 0.5f);

    orientationProcessor.processOrientation (RotationMatrix::fromQuaternion (q));
}

void SensorModuleDevice::handleBatteryMessage (const sensorlink::SENSORLINK_BatteryMessage& m) noexcept
{
    // No reference to the device is taken here: this thread must never be the one that lets go of it last.
    latestBattery.store (packBattery (m.percentage / 100.0f, (int) m.charging_status), std::memory_order_release);
    batteryCall.trigger();
}

void SensorModuleDevice::deliverBattery (Device& device)
{
    auto& module = static_cast<SensorModuleDevice&> (device);
    const auto packed = module.latestBattery.load (std::memory_order_acquire);
    module.callStatusListeners (IDs::BatteryPercentage, std::bit_cast<float> ((juce::uint32) (packed >> 32)));
    module.callStatusListeners (IDs::BatteryChargingStatus, (int) (juce::int32) (juce::uint32) packed);
}

void SensorModuleDevice::handleNotificationMessage (const sensorlink::SENSORLINK_NotificationMessage& m) noexcept
{
    if (textOf (m) == buttonPressedNotification)
        setInputValueFloat (buttonPressInput, 1.0f);
}

void SensorModuleDevice::handleSerialAccessoryMessage (const sensorlink::SENSORLINK_SerialAccessoryMessage& m) noexcept
{
    if (m.text_length != (uint64_t) accessoryLineLength)
        return;

    // Character 0 is button A, character 2 button B; "0" is released.
    const bool aReleased = m.text[0] == '0';
    const bool bReleased = m.text[2] == '0';
    setInputValueInt (buttonAUpInput, aReleased ? 1 : 0);
    setInputValueInt (buttonADownInput, aReleased ? 0 : 1);
    setInputValueInt (buttonBUpInput, bReleased ? 1 : 0);
    setInputValueInt (buttonBDownInput, bReleased ? 0 : 1);
}

//==============================================================================
void SensorModuleDevice::facingDirectionChanged (int direction)
{
    for (int i = 0; i < DirectionInputs::numFacingDirections; ++i)
        setInputValueInt (firstDirectionInput + i, i == direction ? 1 : 0);

    setInputValueInt (currentDirectionInput, direction);
}

void SensorModuleDevice::pointingSegmentChanged (int segment)
{
    for (int i = 0; i < DirectionInputs::numSegments; ++i)
        setInputValueInt (firstSegmentInput + i, i == segment ? 1 : 0);
}
