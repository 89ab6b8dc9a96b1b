/*
 * Connects one glove through link, turns its messages into orientation, motion, flex, button and
 * battery updates, and sends commands back to it. The serial number and connection type in the
 * tree decide which glove is sought, and linkOpened writes back what was really opened. A lost
 * connection is marked in the link's watcher; while that mark stands, the watcher and the
 * discovery's change messages both lead to new attempts. Version replies cross to the message
 * thread before they touch deviceInfo, while the sensor handlers work directly on the thread that
 * calls them.
 */
#include "devices/gloves/OndoGlove.h"

#include "core/VersionNumber.h"
#include "devices/DeletedOnMessageThread.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/gloves/BoundedCommandExchange.h"
#include "devices/gloves/OndoGloveAccessoryLine.h"
#include "devices/orientation/Quaternion.h"
#include "devices/orientation/RotationMatrix.h"
#include "devices/sensormodule/SensorModuleJson.h"

namespace
{
constexpr float degreesToRadians = juce::MathConstants<float>::pi / 180.0f;

void postToMessageThread (std::function<void()> call) { juce::MessageManager::callAsync (std::move (call)); }
} // namespace

//==============================================================================
DeviceKind OndoGlove::kind() { return { IDs::OndoGloveV2Device, "Ondo Glove", creator() }; }

std::vector<HapticEffect> OndoGlove::makeHapticEffectList()
{
    return { { 17, "Strong Click" },
             { 4, "Sharp Click" },
             { 7, "Soft Bump" },
             { 10, "Double Click 1" },
             { 27, "Double Click 2" },
             { 44, "Double Click 3" },
             { 12, "Triple Click" },
             { 13, "Soft Fuzz" },
             { 14, "Strong Buzz" },
             { 16, "Alert" },
             { 52, "Pulsing Strong" },
             { 54, "Pulsing Medium" },
             { 56, "Pulsing Sharp" },
             { 64, "Hum 1" },
             { 119, "Hum 2" },
             { 83, "Transition Ramp 1" },
             { 92, "Transition Ramp 2" },
             { 97, "Transition Ramp 3" },
             { 112, "Transition Ramp 4" },
             { 113, "Transition Ramp 5" } };
}

OndoGlove::OndoGlove (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Glove (manager, deviceTree, IDs::OndoGloveV2Device, "Ondo Glove", 1, makeHapticEffectList())
{
    // Gives the array its full size once, because handleSerialAccessoryMessage writes with
    // setUnchecked, which needs the slots to exist.
    flexValues.insertMultiple (0, 0.0f, numFlexSensors);

    declareProperty (IDs::SensorModuleConnectionType, (int) DiscoveredDevice::any);
    setTree (deviceTree);

    auto& watcher = link.getWatcher();
    watcher.onTimeout = [this, &watcher]
    {
        // Not disconnect(), which would clear the lost mark that the test below and later
        // reconnects depend on.
        dropConnection();

        // Still announcing itself, it is back (restarted, say): connected again at once, not a tick later.
        if (watcher.isWirelessConnectionLost() && watcher.isConnectionWatchingEnabled() && isListedByDiscovery())
            connectToDeviceWithSerialNumber (tree[IDs::SerialNumber].toString(), false);
    };
    // Passes false so that an automatic attempt which finds nothing does not open the discovery
    // window.
    watcher.onReconnect = [this] { connectToDeviceWithSerialNumber (tree[IDs::SerialNumber].toString(), false); };

    link.startedDiscovery().addChangeListener (this);
}

OndoGlove::~OndoGlove()
{
    // Done first, since a discovery change could otherwise start a new connection while the old
    // ones are being released.
    link.discovery().removeChangeListener (this);

    // Before anything the connections' callbacks reach goes: freeing waits for a callback still running.
    link.releaseAll();

    if (auto* ui = deviceManager.getUserInterface())
        ui->closeDiscoveryWindow (*this);
}

//==============================================================================
void OndoGlove::connect (bool silentWithoutSerial)
{
    const auto serialNumber = tree[IDs::SerialNumber].toString();

    if (serialNumber.isEmpty())
    {
        // The flag silences only the case of no stored serial number. With one stored, a failed
        // search may still open the window.
        if (! silentWithoutSerial)
            showDeviceDiscoveryWindow();

        return;
    }

    scanAndConnect (serialNumber, true);
}

void OndoGlove::connectAgain()
{
    const auto serialNumber = tree[IDs::SerialNumber].toString();

    if (serialNumber.isEmpty())
        return;

    // Marked before the scan starts, so that a glove which is heard only later is still picked up
    // by changeListenerCallback or the watcher.
    link.getWatcher().markConnectionLost();
    scanAndConnect (serialNumber, false);
}

void OndoGlove::scanAndConnect (const juce::String& serialNumber, bool openWindowWhenMissing)
{
    // Both scanning paths end in notFound when the search fails; they differ only in whether it
    // may open the window.
    link.scanAndConnect (serialNumber, tree[IDs::SensorModuleConnectionType],
                         [this, openWindowWhenMissing] (bool listMade) { notFound (listMade, openWindowWhenMissing); });
}

bool OndoGlove::isListedByDiscovery() const
{
    const auto serialNumber = tree[IDs::SerialNumber].toString();
    return serialNumber.isNotEmpty() && link.discovery().getDevice (serialNumber, DiscoveredDevice::any) != nullptr;
}

void OndoGlove::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Acts on the step from unlisted to listed, not on the state: for a glove seen as absent,
    // listed, listed, only the second message can start a connection here. The new state is stored
    // before connecting, so the next message compares against it.
    const bool listed = isListedByDiscovery();
    const bool firstHeard = listed && ! listedByDiscovery;
    listedByDiscovery = listed;

    // At once rather than at the watcher's next tick, which goes on trying while it stays disconnected.
    if (firstHeard && getConnectionState() == disconnected && link.getWatcher().isWirelessConnectionLost() &&
        link.getWatcher().isConnectionWatchingEnabled())
        connectToDeviceWithSerialNumber (tree[IDs::SerialNumber].toString(), false);

    // Runs on every change, because the signal strength shown is taken from the discovery's entry
    // for the glove.
    showAnnouncedConnectionStrength();
}

void OndoGlove::connectToDeviceWithSerialNumber (const juce::String& serialNumber, bool openWindowWhenMissing)
{
    // Uses the list as it stands, without a new scan. It therefore reports listMade as true when
    // the glove is missing, and notFound goes on to its messages.
    if (! link.connectToListed (serialNumber, tree[IDs::SensorModuleConnectionType]))
        notFound (true, openWindowWhenMissing);
}

void OndoGlove::notFound (bool listMade, bool openWindowWhenMissing)
{
    // Switched on later, or back in reach: it is connected when it is heard.
    link.getWatcher().markConnectionLost();

    // Without a finished list, nothing can be said about which gloves are there, so only the lost
    // mark is left behind.
    if (! listMade)
        return;

    auto& devices = link.discovery();

    // The filter counts gloves of this hand only, so the window does not open just to show an
    // empty choice.
    if (openWindowWhenMissing && devices.getNumDevices (getDeviceNameFilter()) > 0)
        showDeviceDiscoveryWindow();

    // Not found because nothing on the network can be heard: say so, rather than only staying red.
    sendConnectionProblem (devices.getProblem());
}

void OndoGlove::connectToDevice (std::shared_ptr<DiscoveredDevice> device) { link.connectTo (std::move (device)); }

void OndoGlove::linkOpened (const juce::String& serialNumber, int kind, const juce::String&)
{
    // Later searches read these two values, so a glove once opened is sought again by the same
    // serial number and kind of connection. setDefaultConnectionType widens the kind to any again.
    setPropertyWithoutUndo (IDs::SerialNumber, serialNumber);
    setPropertyWithoutUndo (IDs::SensorModuleConnectionType, kind);

    // What an earlier connection (maybe of another glove) reported says nothing of this one.
    versionsAnswered = false;

    for (auto* version : { &deviceInfo.firmwareVersion, &deviceInfo.hardwareVersion, &deviceInfo.bootloaderVersion,
                           &deviceInfo.wifiFirmwareVersion })
        version->clear();

    // Must follow the clearing: handleDeviceInfoReplies writes only the fields it finds in the
    // replies, so a version this glove leaves out stays empty instead of showing the previous one.
    requestDeviceInfo();
}

void OndoGlove::disconnect()
{
    // Taken off its connection by the performer or a tool, it is not connected again behind their back.
    link.getWatcher().clearConnectionLost();
    dropConnection();
}

void OndoGlove::dropConnection()
{
    // Leaves the watcher's lost mark as it is, so a connection dropped after a timeout can still
    // be restored.
    link.disconnect();
    setConnectionStrength (noConnectionStrength);
}

std::optional<float> OndoGlove::percentOfSignalStrength (int dBm) noexcept
{
    // -1 is taken as no reading; as a number it would come out as full strength.
    if (dBm == -1)
        return std::nullopt;

    // Maps -100 dBm to 0 % and -50 dBm to 100 %, two percent for each dBm: -75 gives 50, and -30
    // gives 140, limited to 100.
    return (float) juce::jlimit (0, 100, 2 * (dBm + 100));
}

void OndoGlove::showAnnouncedConnectionStrength()
{
    std::optional<float> percent;

    // Only a glove on the network has a wireless link; over USB there is nothing to measure.
    if (getConnectionState() == connectedWireless)
        if (auto announced = link.discovery().getDevice (tree[IDs::SerialNumber].toString(), DiscoveredDevice::udp))
            percent = percentOfSignalStrength (announced->signalStrength);

    // A USB link, a glove the discovery does not list over the network and one without a reading
    // all end as noConnectionStrength.
    setConnectionStrength (percent.value_or (noConnectionStrength));
}

void OndoGlove::setDefaultConnectionType()
{
    // Set before connect(), whose scan reads the type from the tree.
    setPropertyWithoutUndo (IDs::SensorModuleConnectionType, (int) DiscoveredDevice::any);
    connect (false);
}

//==============================================================================
void OndoGlove::requestDeviceInfo()
{
    const auto& current = link.getConnection();

    if (current == nullptr)
        return;

    const std::vector<std::string> commands { sensorlink::makeJsonCommandNull ("firmware_version"),
                                              sensorlink::makeJsonCommandNull ("hardware_version"),
                                              sensorlink::makeJsonCommandNull ("bootloader_version"),
                                              sensorlink::makeJsonCommandNull ("wireless_firmware_version") };

    // The replies may come after the glove has been deleted. A weak pointer does not keep it alive
    // meanwhile, and it is locked only inside the posted call, so the temporary owner is also
    // released on the message thread.
    std::weak_ptr<Device> weak = weak_from_this();

    current->sendCommandsAsync (
        commands,
        [weak] (const std::vector<std::optional<sensorlink::CommandMessage>>& responses)
        {
            postToMessageThread (
                [weak, replies = sensorlink::getResponseJsonTexts (responses)]
                {
                    if (auto device = weak.lock())
                        static_cast<OndoGlove&> (*device).handleDeviceInfoReplies (replies);
                });
        },
        (int) sensorlink::SensorModuleConnection::commandRetries,
        (int) sensorlink::SensorModuleConnection::commandTimeoutMs);
}

void OndoGlove::handleDeviceInfoReplies (const std::vector<std::string>& replies)
{
    // keys and fields run in parallel: the index of the key found picks the member to write, so an
    // entry added or moved in one must be added or moved in the other.
    static const std::vector<juce::String> keys { "firmware_version", "hardware_version", "bootloader_version",
                                                  "wireless_firmware_version" };
    static juce::String GloveDeviceInfo::*const fields[] = { &GloveDeviceInfo::firmwareVersion,
                                                             &GloveDeviceInfo::hardwareVersion,
                                                             &GloveDeviceInfo::bootloaderVersion,
                                                             &GloveDeviceInfo::wifiFirmwareVersion };

    // Replies are matched by key and not by position, so a missing one does not shift the versions
    // of the others.
    for (auto& reply : replies)
        if (const auto found = sensorlink::findFirstJsonKey (reply, keys))
            deviceInfo.*fields[found->first] = found->second;

    // Set even when no reply held a version: the request is over, and shouldOfferFirmwareUpdate
    // treats a version still empty as unknown.
    versionsAnswered = true;
}

//==============================================================================
std::string OndoGlove::makeLedCommand (const ArgbColour& colour)
{
    return sensorlink::makeJsonCommandColour ("led", colour);
}

// Effect 17 is sent as the text 17 followed by a newline, under the key "accessory".
std::string OndoGlove::makeVibrationCommand (int effect)
{
    // The glove passes the text on to its haptic driver as one line.
    return sensorlink::makeJsonCommandString ("accessory", juce::String (effect) + "\n");
}

void OndoGlove::updateLedColour (const ArgbColour& colour) { sendFeedback (makeLedCommand (colour), true); }

void OndoGlove::triggerVibrationMotor (int effect) { sendFeedback (makeVibrationCommand (effect), false); }

void OndoGlove::setForwards() { sendFeedback (sensorlink::makeJsonCommandInt ("heading", 0), false); }

void OndoGlove::sendFeedback (const std::string& command, bool asList)
{
    // The reader keeps the connection from being freed while the command goes out, whichever thread this is.
    const auto current = link.readConnection();

    // Without a connection the command is dropped, not kept for the next one.
    if (! current)
        return;

    // Only the LED colour takes this route, with a retry count and a time limit. Vibration and
    // heading go out as single commands with neither stated.
    if (asList)
        current->sendCommandsAsync ({ command }, {}, (int) sensorlink::SensorModuleConnection::commandRetries,
                                    (int) sensorlink::SensorModuleConnection::commandTimeoutMs);
    else
        current->sendCommandAsync (command, {});
}

void OndoGlove::performSelfTest (std::function<void (const std::vector<std::string>&)> callback)
{
    const auto& current = link.getConnection();

    if (current == nullptr)
    {
        // Here the callback runs before performSelfTest returns. Otherwise it runs wherever the
        // connection delivers its replies, with no hop to the message thread, so a callback that
        // touches the interface has to make that hop itself.
        if (callback)
            callback ({ R"({ "test": { "error": "Glove was not connected "}})" });

        return;
    }

    // The test takes the glove a while: one try, and time for it.
    current->sendCommandsAsync (
        { sensorlink::makeJsonCommandNull ("test") },
        [callback = std::move (callback)] (const std::vector<std::optional<sensorlink::CommandMessage>>& replies)
        {
            if (callback)
                callback (sensorlink::getResponseJsonTexts (replies));
        },
        0, selfTestTimeoutMs);
}

// Blocks the caller until the replies are in or exchangeLimit ends the wait. The owning pointer
// handed over, typed as void, keeps the glove alive while the exchange holds it; it is null unless
// a shared_ptr owns the glove.
std::vector<std::string> OndoGlove::exchange (std::vector<std::string> commands)
{
    // A glove dropped meanwhile waits for the exchange's thread, not the other way round.
    return sensorlink::getResponseJsonTexts (
        sensorlink::sendCommandsWithin (link.getConnection(), std::move (commands), exchangeLimit,
                                        std::static_pointer_cast<const void> (weak_from_this().lock())));
}

const GloveDeviceInfo& OndoGlove::getDeviceInfo (bool refresh)
{
    // These three come from the tree and the hand setting, so they are brought up to date on every
    // call, even without a connection.
    deviceInfo.name = tree[IDs::UserDeviceName].toString();
    deviceInfo.hand = getHand() == 0 ? "Left" : "Right";
    deviceInfo.serialNumber = tree[IDs::SerialNumber].toString();

    // The versions are then whatever the last replies left, possibly empty. The result refers to
    // the member itself, so later replies change what the caller sees.
    if (! refresh || link.getConnection() == nullptr)
        return deviceInfo;

    static const std::pair<const char*, juce::String GloveDeviceInfo::*> versions[] = {
        { "hardware_version", &GloveDeviceInfo::hardwareVersion },
        { "firmware_version", &GloveDeviceInfo::firmwareVersion },
        { "bootloader_version", &GloveDeviceInfo::bootloaderVersion },
        { "wireless_firmware_version", &GloveDeviceInfo::wifiFirmwareVersion },
    };

    std::vector<std::string> commands;

    for (auto& [key, field] : versions)
        commands.push_back (sensorlink::makeJsonCommandNull (key));

    const auto replies = exchange (std::move (commands));

    for (auto& [key, field] : versions)
    {
        // A glove without Wi-Fi states its Wi-Fi firmware as null.
        const bool nullIsAbsent = field == &GloveDeviceInfo::wifiFirmwareVersion;
        // An unanswered version becomes "Unknown" here, whereas the replies to requestDeviceInfo
        // leave such a field untouched.
        deviceInfo.*field = sensorlink::findJsonResponseValue (replies, key, nullIsAbsent).value_or ("Unknown");
    }

    return deviceInfo;
}

juce::String OndoGlove::putGloveToSleep()
{
    // An empty string means success, here and in setStatusLedBehaviour; any other result is text
    // that states the problem.
    if (link.getConnection() == nullptr)
        return noConnectionError;

    // The glove may be gone before it answers "shutdown": only its shipping mode tells.
    const auto replies = exchange ({ sensorlink::makeJsonCommandBool ("shipping_mode_enabled", true),
                                     sensorlink::makeJsonCommandNull ("shutdown") });

    if (sensorlink::responsesContainKeyAndValue (replies, "shipping_mode_enabled", "true", false))
        return {};

    return "An error occurred while trying to put the glove to sleep";
}

juce::String OndoGlove::setStatusLedBehaviour (int behaviour)
{
    if (link.getConnection() == nullptr)
        return noConnectionError;

    // 2 turns the override on, and every other value turns it off; 1 also asks for the glove's
    // colour. Success is judged by the override's reply alone, which must repeat the value sent.
    const bool overridden = behaviour == 2;
    std::vector<std::string> commands { sensorlink::makeJsonCommandBool ("override_leds_enabled", overridden) };

    // The glove's own colour comes back when asked for.
    if (behaviour == 1)
        commands.push_back (sensorlink::makeJsonCommandNull ("colour"));

    const auto replies = exchange (std::move (commands));

    if (sensorlink::responsesContainKeyAndValue (replies, "override_leds_enabled", overridden ? "true" : "false",
                                                 false))
        return {};

    return "An error occurred while trying to set the status LED behaviour";
}

bool OndoGlove::isFirmwareUpdateRequired (const juce::String& firmwareVersion)
{
    if (firmwareVersion.isEmpty())
        return false;

    // isVersionAtLeast is empty when either version does not parse: then no update is asked for.
    return isVersionAtLeast (firmwareVersion, carriedFirmwareVersion) == std::optional<bool> (false);
}

GloveHardwareVersions OndoGlove::getLatestFirmwareVersions()
{
    GloveHardwareVersions expected;
    expected.hardwareVersion = "v1.5.1";
    // Shares the constant that the update checks compare against. The other three versions are
    // literals that stand only here and have to be kept in step by hand.
    expected.firmwareVersion = carriedFirmwareVersion;
    expected.bootloaderVersion = "v1.0.3";
    expected.wifiFirmwareVersion = "1610.2.8.1.0.20";
    return expected;
}

// Settles doubt the opposite way from isFirmwareUpdateRequired: once the glove has had its chance
// to answer, an empty or unreadable version leads to an offer, where the other function returns
// false.
bool OndoGlove::shouldOfferFirmwareUpdate()
{
    if (! versionsAnswered)
        return false;

    // A version that does not read as one is as good as none: the glove could not say what it runs.
    return isVersionAtLeast (deviceInfo.firmwareVersion, carriedFirmwareVersion) != std::optional<bool> (true);
}

void OndoGlove::openFirmwareUpdater()
{
    const auto current = deviceInfo.firmwareVersion.isNotEmpty() ? deviceInfo.firmwareVersion : "an unknown version";

    if (auto* ui = deviceManager.getUserInterface())
        ui->openFirmwareUpdater (tree[IDs::SerialNumber].toString(), current);
}

//==============================================================================
void OndoGlove::showDeviceDiscoveryWindow()
{
    auto* ui = deviceManager.getUserInterface();
    // Fetched before the test for a user interface, so the discovery is started even where no
    // window can be shown.
    auto& devices = link.startedDiscovery();

    if (ui == nullptr)
        return;

    const auto picture = getHand() == 1 ? "ondo_glove_2025_right" : "ondo_glove_2025_left";
    ui->showDiscoveryWindow (deviceManager, *this, devices,
                             { "Available Ondo Gloves...", getDeviceNameFilter(), picture, 1.0f });
}

juce::String OndoGlove::getDeviceNameFilter() const
{
    // Used both to fill the discovery window and to decide in notFound whether to open it, so the
    // two agree on which gloves count.
    return juce::String ("Ondo Glove ") + (getHand() == 0 ? "Left" : "Right");
}

//==============================================================================
void OndoGlove::handleBatteryMessage (const sensorlink::SENSORLINK_BatteryMessage& message) noexcept
{
    // The glove base hands the reading to the message thread itself: no reference to the glove is
    // taken here, so this thread can never be the one that lets go of it last.
    Battery battery;
    battery.percentage = message.percentage;
    battery.voltage = message.voltage;
    // Every charging status other than 0 counts as charging.
    battery.isCharging = (int) message.charging_status != 0;
    updateBattery (battery);
}

void OndoGlove::handleQuaternionMessage (const sensorlink::SENSORLINK_QuaternionMessage& message) noexcept
{
    // The angles are scaled so that 0 degrees lands on 0.5. Pitch is divided by 180 and the others
    // by 360: a pitch of 45 gives 0.75, a yaw of -90 gives 0.25.
    const auto euler = quaternionToEulerDegrees (message.x, message.y, message.z, message.w);
    updateOrientation (euler.pitch / 180.0f + 0.5f, euler.roll / 360.0f + 0.5f, euler.yaw / 360.0f + 0.5f);
    // The matrix takes radians and gets pitch and yaw with their signs turned; roll is left out,
    // so turning the wrist about that axis does not change it.
    processOrientation (
        RotationMatrix::fromEulerAngles (0.0f, -euler.pitch * degreesToRadians, -euler.yaw * degreesToRadians));
}

void OndoGlove::handleInertialMessage (const sensorlink::SENSORLINK_InertialMessage& message) noexcept
{
    // The wrist unit's axes turned into the glove frame; it reports no magnetometer with these.
    processGyroscope ({ -message.gyroscope_x, -message.gyroscope_y, message.gyroscope_z },
                      { message.accelerometer_x, message.accelerometer_y, message.accelerometer_z }, {});
}

void OndoGlove::handleSerialAccessoryMessage (const sensorlink::SENSORLINK_SerialAccessoryMessage& message) noexcept
{
    // text_length arrives with the message and may exceed the array, so it is limited to the
    // array's size before either parser reads the text.
    const auto length = (size_t) std::min<uint64_t> (message.text_length, sizeof (message.text));

    // The optional separates a release from a line that is not about the button: a parsed false
    // sets the state to 0 and returns, while an empty result goes on to the flex values.
    if (const auto pressed = OndoGloveAccessoryLine::parseButtonLine (message.text, length))
    {
        setButtonState (*pressed ? 1 : 0);
        return;
    }

    // A line with a number no finite float holds is dropped whole; a part that is no number reads as 0.
    const auto values = OndoGloveAccessoryLine::parseFlexLine (message.text, length);

    if (! values)
        return;

    // Reached only with a complete set of values, so the array never mixes numbers from two lines.
    for (int i = 0; i < numFlexSensors; ++i)
        flexValues.setUnchecked (i, (*values)[(size_t) i]);

    processFlexSensorValues (flexValues);
}
