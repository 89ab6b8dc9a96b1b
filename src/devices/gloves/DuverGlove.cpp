/*
 * Connects a glove tile to its board and turns the board's messages into orientation, motion,
 * flex, button and hand values. A serial number or a listed device becomes a request; the glove's
 * own thread reads the identity and links the board, and the message thread then installs the
 * result. The job number, the waits and the finished result are shared under one mutex, the board
 * pointer is guarded by a spin lock, and a second spin lock guards the orientation matrices.
 * Readings arrive on the board's receiving thread, so changes of hand and connection state are
 * posted to the message thread. Posted and delayed calls hold the glove weakly and do nothing once
 * it is gone.
 */
#include "devices/gloves/DuverGlove.h"

#include "core/ApplicationSettings.h"
#include "core/Engine.h"
#include "core/ModelIDs.h"
#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"
#include "devices/DeviceUserInterface.h"
#include "devices/gloves/DuverGloveDeviceManager.h"

#include <iostream>
#include <iterator>

using namespace DuverHelpers;

/** What a finished connect hands to the message thread. */
struct DuverGlove::ConnectResult
{
    // Travels with the result, because applying it still needs to know whether to replace the
    // details and which kind of link was made.
    ConnectRequest request;
    DuverGloveDetails identity;
    // True only when the identity was read and is complete; a connect that skips the reading
    // leaves it false, and the stored serial number stays as it is.
    bool identified = false;
    std::unique_ptr<Duver> board; // set when the board is connected
    juce::String failure;         // without a board: why, for the performer
};

namespace
{
constexpr int echoPeriodMs = 1000;
// Upper limit of the calls that ask for the hand, so a board that never answers this question
// cannot hold back its handover for good.
constexpr int handQueries = 5;

bool readUseDuverCase (const DeviceManager& devices)
{
    if (auto* settings = devices.getSettings())
        return settings->getPropertiesFile().getBoolValue (IDs::DuverGloveUseDUVERCase.toString(), false);

    return false;
}
} // namespace

DuverGlove::DuverGlove (DeviceManager& manager, const juce::ValueTree& deviceTree)
    : Glove (manager, deviceTree, IDs::DuverGloveDevice, "Ondo Glove", 0, makeHapticEffectList()),
      connectionWatcher (getConnectionStateValue(), manager, this)
{
    // Kept in an atomic because quaternionReceived reads it on the receiving thread; without
    // application settings it is false.
    useDuverCase.store (readUseDuverCase (manager));
    // Gives the array its full length before a board can exist: oscPassThrough writes with
    // setUnchecked, which does not check the index.
    flexValues.resize (numFlexSensors);
    setTree (deviceTree);

    connectionWatcher.onTimeout = [this] { disconnect(); };
    connectionWatcher.onReconnect = [this]
    {
        // A connect under way is not interrupted by the watcher's next tick.
        if (! isConnectInProgress())
            connectToDeviceWithSerialNumber (tree[IDs::SerialNumber].toString(), false);
    };
}

DuverGlove::~DuverGlove()
{
    if (auto* ui = deviceManager.getUserInterface())
        ui->closeDiscoveryWindow (*this);

    // Both callbacks capture this, so they are cleared before the rest is torn down.
    connectionWatcher.onTimeout = nullptr;
    connectionWatcher.onReconnect = nullptr;

    {
        const std::lock_guard<std::mutex> l (connectLock);

        if (currentWaits != nullptr)
            currentWaits->cancel();
    }

    // Cancelled waits end at once, so this waits for a job that is finishing.
    connector.removeAllJobs();

    // The connector has no jobs left, so nothing can store another result. One left over may own a
    // linked board that has this glove as its listener, and so must go while the glove's members
    // still exist.
    finishedConnect.reset();
    closeBoard();
}

DeviceKind DuverGlove::kind()
{
    // The glove has to be owned by a shared_ptr: its delayed and posted calls reach it through
    // weak_from_this, which yields nothing for an object owned in another way.
    return { IDs::DuverGloveDevice, "Ondo Glove",
             [] (const juce::ValueTree& node, DeviceManager& manager) -> std::shared_ptr<Device>
             { return std::make_shared<DuverGlove> (manager, node); } };
}

std::vector<HapticEffect> DuverGlove::makeHapticEffectList()
{
    // The numbers are what triggerVibrationMotor passes to the board unchanged;
    // getButtonVibrationEffect returns 14, the first entry.
    return { { 14, "Strong Pulse Short" }, { 15, "Strong Pulse Long" }, { 13, "Soft Pulse Short" },
             { 58, "Soft Pulse Long" },    { 70, "Ramp Down" },         { 82, "Ramp Up" },
             { 12, "Double Tap" } };
}

//==============================================================================
void DuverGlove::connect (bool silentWithoutSerial)
{
    const auto serial = tree[IDs::SerialNumber].toString();

    if (serial.isEmpty())
    {
        if (! silentWithoutSerial)
            showDeviceDiscoveryWindow();

        return;
    }

    searchAndConnect (serial, true);
}

void DuverGlove::connectAgain()
{
    const auto serial = tree[IDs::SerialNumber].toString();

    if (serial.isEmpty())
        return;

    // Marked before the search, so that the watcher goes on trying when the search finds nothing;
    // showConnected clears the mark.
    connectionWatcher.markConnectionLost();
    searchAndConnect (serial, false);
}

void DuverGlove::searchAndConnect (const juce::String& serial, bool openWindowWhenMissing)
{
    setConnectionState (connecting);

    startedDiscovery().discoverUsb();

    // Gives the USB search two seconds to fill the list before the serial number is looked up in
    // it.
    getDeviceManager().getEngine().callAfterDelay (
        2000,
        [weak = weak_from_this(), serial, openWindowWhenMissing]
        {
            if (auto device = weak.lock())
                static_cast<DuverGlove&> (*device).connectToDeviceWithSerialNumber (serial, openWindowWhenMissing);
        });
}

void DuverGlove::connectToDeviceWithSerialNumber (const juce::String& serial, bool openWindowWhenMissing)
{
    auto& discovery = startedDiscovery();

    // A glove on a USB cable is taken before a network entry of the same
    // serial number, which anyone on the network could have announced.
    const int preferred = userPrefersNetwork ? DiscoveredDevice::udp : DiscoveredDevice::usb;

    auto device = discovery.getDevice (serial, preferred);

    // The preference only orders the choice: with USB preferred and just a network entry listed,
    // the network entry is taken.
    if (device == nullptr)
        device = discovery.getDevice (serial, DiscoveredDevice::any);

    if (device != nullptr)
    {
        connectToListedDevice (*device);
        return;
    }

    // The window opens only when a glove of this tile's hand is listed.
    if (openWindowWhenMissing && discovery.getNumDevices (getDeviceNameFilter()) > 0)
        showDeviceDiscoveryWindow();

    // Ends the connecting state that searchAndConnect set; otherwise the tile would go on showing
    // it after a search without a match.
    setConnectionState (disconnected);
}

void DuverGlove::connectToDevice (std::shared_ptr<DiscoveredDevice> device)
{
    if (device == nullptr)
    {
        setConnectionState (disconnected);
        return;
    }

    // Automatic connects go straight to connectToListedDevice, so they never change this
    // preference; a device of another kind leaves it as it was.
    if (device->connectionKind == DiscoveredDevice::udp || device->connectionKind == DiscoveredDevice::usb)
        userPrefersNetwork = device->connectionKind == DiscoveredDevice::udp;

    // A new choice: what kept the last one is said again only if it keeps this one too.
    sendConnectionProblem ({});

    connectToListedDevice (*device);
}

void DuverGlove::connectToListedDevice (const DiscoveredDevice& device)
{
    ConnectRequest request;
    request.settings.deviceName = device.name;

    if (auto* udp = dynamic_cast<const UDPDiscoveredDevice*> (&device))
    {
        request.settings.connectionType = 0;
        // An entry without an address is taken to be on this computer; of several addresses the
        // first is used.
        request.settings.ipAddress = udp->ipAddresses.isEmpty() ? juce::IPAddress::local() : udp->ipAddresses[0];
        request.settings.sendPort = udp->sendPort;
        request.settings.receivePort = udp->receivePort;
        request.replacesDetails = true;
    }
    else if (auto* usb = dynamic_cast<const USBDiscoveredDevice*> (&device))
    {
        request.settings.connectionType = 1;
        request.settings.serialPortName = usb->portName.toStdString();
        // A USB link leaves the recorded Wi-Fi details alone; applyConnectResult then stores only
        // the serial number.
        request.replacesDetails = false;
    }
    else
    {
        setConnectionState (disconnected);
        return;
    }

    // Asked before the details are touched or a job is queued, so a refused glove does not
    // overwrite the record of the last one.
    if (const auto taken = whyTakenElsewhere (device, request.settings); taken.isNotEmpty())
    {
        refuseConnect (taken);
        return;
    }

    if (request.replacesDetails)
    {
        // The old glove's texts go at once, while the new ones come with a complete identity in
        // applyConnectResult. A failed reading therefore never shows one glove's texts beside
        // another's address.
        details.clearTexts();
        details.settings = request.settings;
    }

    startConnect (request);
}

juce::String DuverGlove::whyTakenElsewhere (const DiscoveredDevice& device, const ConnectionSettings& settings) const
{
    // Works out the port this glove will be told to send to, from the same base that startConnect
    // uses: base 8000 and an address ending in 42 give 8042. The receive port in the listing plays
    // no part in this.
    auto streamPort = settings;
    streamPort.firstReceivePort = DuverGloveDeviceManager::portsFor (deviceManager.getEngine().getOptions()).streams;
    streamPort = streamPort.withReceivePortFromAddress();
    const auto glove = device.name + " " + device.serialNumber;

    for (const auto& other : deviceManager.getDevices())
    {
        auto* tile = dynamic_cast<DuverGlove*> (other.get());

        if (tile == nullptr || tile == this)
            continue;

        const int state = tile->getConnectionStateValue().getValue();
        const auto theirs = tile->getCurrentConnectionSettings();

        // Only tiles shown as connected can refuse a glove; one that is disconnected or still
        // connecting is passed over.
        if (state != connectedWireless && state != connectedUsb)
            continue;

        const auto tileName = describeTile (tile->getTree());
        // An empty serial number matches nothing, or two gloves that report none would be taken
        // for the same one.
        const bool sameSerial =
            device.serialNumber.isNotEmpty() && tile->getTree()[IDs::SerialNumber].toString() == device.serialNumber;
        // A Wi-Fi link and a USB link never count as the same place, even for one glove; that case
        // is left to the serial number.
        const bool samePlace =
            theirs.isWifi() == settings.isWifi() &&
            (settings.isWifi() ? theirs.ipAddress == settings.ipAddress && theirs.sendPort == settings.sendPort
                               : theirs.serialPortName == settings.serialPortName);

        if (sameSerial || samePlace)
            return glove + " is connected to " + tileName +
                   " already: disconnect it there to connect it here, or pick another glove.";

        // Compared after the same 16-bit cut that toOscSettings makes, so 65600 and 64 count as
        // one port.
        if (settings.isWifi() && theirs.isWifi() && (theirs.receivePort & 0xffff) == (streamPort.receivePort & 0xffff))
            return glove + " at " + settings.ipAddress.toString() + " would send its data to UDP port " +
                   juce::String (streamPort.receivePort & 0xffff) + ", where " + tileName +
                   " receives its glove already: two 2019 gloves whose addresses end in the same number cannot be "
                   "connected at once.";
    }

    return {};
}

juce::String DuverGlove::describeTile (const juce::ValueTree& tile) const
{
    const auto name = tile[IDs::UserDeviceName].toString();
    // The first counts the tiles that share the name, the second keeps the count reached at this
    // tile. For tiles named A, B, A, the last one ends with 2 and 2.
    int named = 0, place = 0;

    const auto count = [&] (const juce::ValueTree& other)
    {
        if (other[IDs::UserDeviceName].toString() != name)
            return;

        ++named;

        // Value trees are equal only when they refer to the same node, so another tile with
        // identical properties is not mistaken for this one.
        if (other == tile)
            place = named;
    };

    // The panel shows the project's devices in the order of their nodes; devices of no project, as made.
    if (const auto& nodes = deviceManager.getDeviceManagerTree(); tile.isAChildOf (nodes))
        for (const auto& other : nodes)
            count (other);
    else
        for (const auto& other : deviceManager.getDevices())
            count (other->getTree());

    // Tiles bear their kind's name until renamed: where several do, the panel's order tells which one is meant.
    static const char* const ordinals[] = { "first", "second",  "third",  "fourth", "fifth",
                                            "sixth", "seventh", "eighth", "ninth",  "tenth" };

    // The place stays 0 when the tile is not among those counted; its name alone must then do, as
    // it does for a name used once.
    if (named < 2 || place < 1)
        return "the tile \"" + name + "\"";

    // Places count from 1 and the array from 0, so place 3 reads "third"; from 11 on the number
    // itself is written.
    if (place <= (int) std::size (ordinals))
        return juce::String ("the ") + ordinals[place - 1] + " tile named \"" + name + "\"";

    return "tile " + juce::String (place) + " of those named \"" + name + "\"";
}

void DuverGlove::refuseConnect (const juce::String& reason)
{
    // Automatic attempts every few seconds say the same once.
    if (reason != getConnectionProblem())
        std::cerr << "Korvel: " << tree[IDs::UserDeviceName].toString() << ": " << reason << std::endl;

    setConnectionState (disconnected);
    // Also what the next refusal is compared with, which keeps a repeated reason off the error
    // output.
    sendConnectionProblem (reason);
}

void DuverGlove::connectWithSettings (const ConnectionSettings& settings)
{
    ConnectRequest request;
    request.settings = settings;
    // With no identity read, applyConnectResult changes neither the details nor the stored serial
    // number.
    request.readIdentity = false;
    request.replacesDetails = false;
    startConnect (request);
}

void DuverGlove::startConnect (const ConnectRequest& request)
{
    // The board of the old connection goes first: the new one may need its port.
    closeBoard();

    auto& engine = getDeviceManager().getEngine();
    auto waits = std::make_shared<WaitControl> (Timeouts::of (engine.getOptions()), Machine::of (engine));
    int job = 0;

    {
        const std::lock_guard<std::mutex> l (connectLock);

        // Wakes the older job if it is waiting. Cancelled waits also stop it from handing over a
        // board, whether it is running now or still queued.
        if (currentWaits != nullptr)
            currentWaits->cancel();

        currentWaits = waits;
        // Marks the newest request. If job 3 has already posted its call when job 4 is made,
        // applyConnectResult (3) sees that latestJob is 4 and leaves job 4's result alone.
        job = ++latestJob;
        // A result that is finished but not yet applied belongs to the older request and is
        // dropped with it.
        finishedConnect.reset();
    }

    auto withPorts = request;
    withPorts.settings.firstReceivePort =
        DuverGloveDeviceManager::portsFor (deviceManager.getEngine().getOptions()).streams;

    // A count rather than a flag, because a cancelled job and its successor overlap: it stands at
    // 2 until the older job's posted call has run, and the connect still counts as under way after
    // that.
    connectsInProgress.fetch_add (1);
    // The plain this is valid for the whole job, because the destructor empties the connector
    // before any member goes.
    connector.addJob ([this, withPorts, waits, job] { runConnect (withPorts, waits, job); });
}

void DuverGlove::runConnect (const ConnectRequest& request, std::shared_ptr<WaitControl> waits, int job)
{
    auto result = std::make_unique<ConnectResult>();
    result->request = request;
    result->identity.settings = request.settings;

    if (request.readIdentity)
    {
        queryGloveInformation (result->identity, waits, &result->failure);
        result->identified = result->identity.isComplete();
    }

    // A glove whose identity is missing or incomplete gets no board; the reason left by the query
    // travels on in the result.
    if ((result->identified || ! request.readIdentity) && ! waits->isCancelled())
    {
        // The board shares the waits of the identity query, so one cancel ends whichever exchange
        // is under way.
        auto board = std::make_unique<Duver> (getClock(), request.settings, waits);
        // Added before connecting, so that the report of the link and the answer about the hand
        // both reach the glove.
        board->addListener (this);

        if (board->connect (&result->failure))
        {
            // The answer reaches the glove as a pass-through message, which sets the hand.
            for (int i = 0; i < handQueries && ! waits->isCancelled(); ++i)
                if (! board->sendAndWaitForReply (OscMessage ("/glove/left")).isEmpty())
                    break;

            // Reached even when no question about the hand was answered: the connect still
            // succeeds and the glove keeps the hand it had.
            result->board = std::move (board);
        }
    }

    {
        const std::lock_guard<std::mutex> l (connectLock);

        // Both tests are needed: disconnect cancels the waits without making a new job number, so
        // the number alone would let the result through. They are made under the lock that
        // startConnect and disconnect hold while cancelling, so neither can slip in between test
        // and handover.
        if (job == latestJob && ! waits->isCancelled())
            finishedConnect = std::move (result);
    }

    // A result not handed over (a newer connect or the glove's end cancelled it) goes here, off the message thread.
    result.reset();

    // In progress until its result is applied: the watcher must not start another connect in between.
    juce::MessageManager::callAsync (
        [weak = weak_from_this(), job]
        {
            if (auto device = weak.lock())
            {
                auto& glove = static_cast<DuverGlove&> (*device);
                glove.applyConnectResult (job);
                glove.connectsInProgress.fetch_sub (1);
            }
        });
}

void DuverGlove::applyConnectResult (int job)
{
    std::unique_ptr<ConnectResult> result;

    {
        const std::lock_guard<std::mutex> l (connectLock);

        // The call of an overtaken job, or of one whose result was held back, ends here and leaves
        // a newer job's waits in place.
        if (job != latestJob || finishedConnect == nullptr)
            return;

        result = std::move (finishedConnect);
        // The connect is over, so from here on disconnect has only the board to close and no waits
        // to cancel.
        currentWaits.reset();
    }

    // Applied even when the board then failed to connect, since the identity itself was read in
    // full.
    if (result->identified)
    {
        if (result->request.replacesDetails)
            details = result->identity;

        // This is the number that connect, connectAgain and the watcher look for next time.
        setPropertyWithoutUndo (IDs::SerialNumber, result->identity.info.serialNumber);
    }

    if (result->board == nullptr)
    {
        // An empty reason stands for no problem, so refusing with one would tell the performer
        // nothing.
        if (result->failure.isEmpty())
            result->failure = result->request.settings.deviceName + " could not be connected.";

        refuseConnect (result->failure);
        return;
    }

    result->board->startEcho (echoPeriodMs);

    // Declared outside the lock's scope, so that a board replaced here is destroyed only after the
    // spin lock is released.
    std::unique_ptr<Duver> old;

    {
        const juce::SpinLock::ScopedLockType l (duverLock);
        old = std::exchange (duver, std::move (result->board));
    }

    // A link reported before the board was installed was parked by connectionStateChanged and is
    // shown now; -1 means none is parked. A report that comes later finds the board in place and
    // is shown there. Taking the value out makes sure it is used once.
    if (std::exchange (stateOnInstall, -1) >= 0)
        showConnected (result->request.settings.isWifi());
}

void DuverGlove::showConnected (bool wireless)
{
    connectionWatcher.clearConnectionLost();
    setConnectionState (wireless ? connectedWireless : connectedUsb);
}

void DuverGlove::closeBoard()
{
    std::unique_ptr<Duver> old;

    {
        const juce::SpinLock::ScopedLockType l (duverLock);
        // Leaves the pointer null, so feedback calls made from now on do nothing while the old
        // board closes.
        old = std::move (duver);
    }

    // Destroyed outside the lock: closing joins the board's receiving thread.
    old.reset();
}

void DuverGlove::disconnect()
{
    {
        const std::lock_guard<std::mutex> l (connectLock);

        // Also ends a connect still under way, whose board is then never handed over.
        if (currentWaits != nullptr)
            currentWaits->cancel();
    }

    // Only the message thread hands boards over, so the board stays while it closes; closing joins its
    // receiving thread (up to 10 s), which must not happen under the lock the device thread's feedback takes.
    KORVEL_ASSERT_MESSAGE_THREAD;

    // The closed board stays installed; the next startConnect or the destructor destroys it.
    if (duver != nullptr)
        duver->close();
}

DuverHelpers::ConnectionSettings DuverGlove::getCurrentConnectionSettings() const
{
    const juce::SpinLock::ScopedLockType l (duverLock);
    // Returned by value, so the caller keeps nothing that a later change of board could
    // invalidate.
    return duver != nullptr ? duver->getSettings() : DuverHelpers::ConnectionSettings {};
}

//==============================================================================
void DuverGlove::showDeviceDiscoveryWindow()
{
    auto* ui = deviceManager.getUserInterface();
    // Comes before the test for a user interface, so the search for gloves starts even where no
    // window can be shown.
    auto& discovery = startedDiscovery();

    if (ui == nullptr)
        return;

    // 1 means right; a missing property converts to 0 and so gives the left hand's picture.
    const auto right = (int) tree[IDs::Hand] == 1;
    ui->showDiscoveryWindow (deviceManager, *this, discovery,
                             { "Available Ondo Gloves...", getDeviceNameFilter(),
                               right ? "ondo_glove_2019_right" : "ondo_glove_2019_left", 1.0f });
}

DuverGloveDeviceManager& DuverGlove::startedDiscovery() const
{
    auto& discovery = deviceManager.getEngine().service<DuverGloveDeviceManager>();
    discovery.start();
    return discovery;
}

juce::String DuverGlove::getDeviceNameFilter() const
{
    // Follows the current hand, so the board's answer to /glove/left can change which gloves are
    // offered.
    return juce::String ("Ondo Glove ") + (getHand() == 0 ? "(Left)" : "(Right)");
}

// Ignores the refresh argument and returns the record as it stands, without asking the glove.
const GloveDeviceInfo& DuverGlove::getDeviceInfo (bool) { return details.info; }

//==============================================================================
void DuverGlove::setForwards()
{
    const juce::SpinLock::ScopedLockType l (orientationLock);
    // Takes only the heading out of the current pose. The transpose of a rotation is its inverse,
    // so a hand turned by 30° gives a correction of -30°, and the same pose then reads as yaw 0
    // with its pitch and roll kept.
    const auto yaw = std::atan2 (currentOrientation.m10, currentOrientation.m00);
    forwardsMatrix = RotationMatrix::fromEulerAngles (0.0f, 0.0f, yaw).transposed();
}

void DuverGlove::triggerVibrationMotor (int code)
{
    // Held for the whole call, here and in the LED calls below: the message thread must take this
    // lock to remove the board, so the board cannot be destroyed while it is in use. Without a
    // board the call does nothing.
    const juce::SpinLock::ScopedLockType l (duverLock);

    if (duver != nullptr)
        duver->setHapticEffect (code);
}

void DuverGlove::updateLedColour (const ArgbColour& colour)
{
    const juce::SpinLock::ScopedLockType l (duverLock);

    if (duver != nullptr)
        duver->setLedColour (colour);
}

void DuverGlove::setLedColourWithRamp (const ArgbColour& colour, float parameter)
{
    const juce::SpinLock::ScopedLockType l (duverLock);

    if (duver != nullptr)
        duver->setLedColourWithRamp (colour, parameter);
}

void DuverGlove::flashLed (const ArgbColour& colour, float parameter)
{
    const juce::SpinLock::ScopedLockType l (duverLock);

    if (duver != nullptr)
        duver->flashLed (colour, parameter);
}

void DuverGlove::blinkLed (const ArgbColour& colour, float parameter)
{
    const juce::SpinLock::ScopedLockType l (duverLock);

    if (duver != nullptr)
        duver->blinkLed (colour, parameter);
}

//==============================================================================
void DuverGlove::quaternionReceived (const Quaternion& q)
{
    // For a right hand outside the DUVER case the first two columns of the rotation are negated.
    // Negating two axes is a half turn about the third, so the result is still a proper rotation.
    const float side = (getHand() == 0 || useDuverCase.load()) ? 1.0f : -1.0f;
    const RotationMatrix mirror (side, 0, 0, 0, side, 0, 0, 0, 1);
    const auto hand = RotationMatrix::multiply (RotationMatrix::fromQuaternion (q), mirror);

    RotationMatrix forwards;

    {
        // Stores the pose for setForwards and copies the correction in one short hold; the matrix
        // product is worked out on the copies after the lock is released.
        const juce::SpinLock::ScopedLockType l (orientationLock);
        currentOrientation = hand;
        forwards = forwardsMatrix;
    }

    const auto o = RotationMatrix::multiply (forwards, hand);

    // toEulerAngles takes asin of a clamped value: rounding past ±1 gives ±90°, never NaN.
    const auto angles = o.toEulerAngles();
    const auto pi = juce::MathConstants<float>::pi;

    processOrientation (o);
    // Maps the angles to 0..1 with 0.5 as the centre. Pitch spans half a turn and is divided by
    // pi, the others span a full turn and are divided by 2 pi: 45° of pitch gives 0.25, 90° of
    // roll 0.75 and 90° of yaw 0.25.
    updateOrientation (0.5f - angles.pitch / pi, 0.5f + angles.roll / (2.0f * pi), 0.5f - angles.yaw / (2.0f * pi));
    // Only orientation messages are reported to the watcher; bend, button or battery messages do
    // not count as a sign of life.
    connectionWatcher.messageReceived();
}

// All three sensors must get the same signs to stay in one frame. Negating x and z together is a
// half turn about y, so the frame keeps its handedness.
void DuverGlove::sensorsReceived (const Duver::Sensors& s)
{
    // The glove's sensor frame turned into the glove frame: x and z point the other way.
    processGyroscope ({ -s.gyroscopeX, s.gyroscopeY, -s.gyroscopeZ },
                      { -s.accelerometerX, s.accelerometerY, -s.accelerometerZ },
                      { -s.magnetometerX, s.magnetometerY, -s.magnetometerZ });
}

void DuverGlove::batteryReceived (const Battery& battery) { updateBattery (battery); }

void DuverGlove::oscPassThrough (Duver&, const OscMessage& message)
{
    const auto& address = message.getAddress();

    if (address == "/glove/bend")
    {
        // A bend message that cannot be read is dropped whole, and the previous flex values stay.
        if (const auto values = DuverMessages::readBendReversed (message))
        {
            for (int i = 0; i < numFlexSensors; ++i)
                flexValues.setUnchecked (i, (*values)[(size_t) i]);

            processFlexSensorValues (flexValues);
        }
    }
    else if (address == "/glove/button")
    {
        if (const auto pressed = DuverMessages::readSingleBool (message))
            setButtonState (*pressed ? 1 : 0);
    }
    else if (address == "/glove/left")
    {
        if (const auto left = DuverMessages::readSingleBool (message))
        {
            // The answer arrives on the receiving thread, so the change of hand is posted to the
            // message thread, with 0 for left and 1 for right.
            juce::MessageManager::callAsync (
                [weak = weak_from_this(), hand = *left ? 0 : 1]
                {
                    if (auto device = weak.lock())
                        static_cast<DuverGlove&> (*device).setHand (hand);
                });
        }
    }
}

void DuverGlove::connectionStateChanged (Duver::ConnectionState state, const juce::String&)
{
    juce::MessageManager::callAsync (
        [weak = weak_from_this(), state]
        {
            auto device = weak.lock();

            if (device == nullptr)
                return;

            auto& glove = static_cast<DuverGlove&> (*device);

            if (state == Duver::ConnectionState::Disconnected)
            {
                // Forgets a parked link, so that a board which dropped out again before its
                // handover is not shown as connected when it is installed.
                glove.stateOnInstall = -1;
                glove.setConnectionState (disconnected);
                return;
            }

            // A board links up before the connect hands it over: shown connected sooner, the glove would
            // drop the feedback sent in between.
            {
                const juce::SpinLock::ScopedLockType l (glove.duverLock);

                if (glove.duver == nullptr)
                {
                    // Kept for applyConnectResult, which shows it once the board is in place. Both
                    // run on the message thread, so the field needs no lock of its own.
                    glove.stateOnInstall = (int) state;
                    return;
                }
            }

            glove.showConnected (state == Duver::ConnectionState::ConnectedWifi);
        });
}
