/*
 * Carries a sensor-module connection through its life: a port scan, a lookup in the discovery's
 * list, the opening and the closing. Control runs from scanAndConnect through connectToListed to
 * connectTo, whose asynchronous opening ends in opened. The slot holds the current connection and
 * decides whether the result of an opening still counts. Messages take another path: the
 * callbacks, built once in the constructor and given to every connection, pass each message that
 * gets its turn first to the watcher and then to the owner.
 */
#include "devices/sensormodule/SensorModuleLink.h"

#include "core/LivePathThread.h"
#include "core/ThreadChecks.h"
#include "devices/Device.h"
#include "devices/DeviceManager.h"
#include "devices/sensormodule/DeliveryTurn.h"
#include "devices/sensormodule/SensorModuleDeviceManager.h"

#include <iostream>

// The handler is a template argument, so each callback made here captures nothing but this.
template <typename Message, void (SensorModuleLink::Owner::*handler) (const Message&) noexcept>
std::function<void (Message)> SensorModuleLink::deliverer()
{
    return [this] (Message message)
    {
        // The turn is held until the handler has returned. A message that gets none is dropped:
        // neither stamped nor handed on.
        if (const DeliveryTurn turn { deliveryTurn })
        {
            watcher.messageReceived();
            (owner.*handler) (message);
        }
    };
}

SensorModuleLink::SensorModuleLink (Device& d, Owner& o, const juce::Value& connectionState, DeviceManager& devices)
    : device (d),
      owner (o),
      watcher (connectionState, devices, &d),
      slot (d.getClock())
{
    using namespace sensorlink;
    // Set once, before any connection exists: connections refer to these members by address, so
    // they must not be reassigned while one is open.
    quaternionCallback = deliverer<SENSORLINK_QuaternionMessage, &Owner::handleQuaternionMessage>();
    inertialCallback = deliverer<SENSORLINK_InertialMessage, &Owner::handleInertialMessage>();
    batteryCallback = deliverer<SENSORLINK_BatteryMessage, &Owner::handleBatteryMessage>();
    notificationCallback = deliverer<SENSORLINK_NotificationMessage, &Owner::handleNotificationMessage>();
    serialAccessoryCallback = deliverer<SENSORLINK_SerialAccessoryMessage, &Owner::handleSerialAccessoryMessage>();
}

SensorModuleLink::~SensorModuleLink()
{
    // Before the callbacks and the watcher go: freeing waits for a callback still running.
    slot.releaseAll();
    watcher.onTimeout = nullptr;
    watcher.onReconnect = nullptr;
}

//==============================================================================
SensorModuleDeviceManager& SensorModuleLink::startedDiscovery() const
{
    auto& found = discovery();
    found.start();
    return found;
}

SensorModuleDeviceManager& SensorModuleLink::discovery() const noexcept
{
    return device.getDeviceManager().getEngine().service<SensorModuleDeviceManager>();
}

//==============================================================================
void SensorModuleLink::scanAndConnect (const juce::String& serialNumber, int kind,
                                       std::function<void (bool listMade)> whenMissing)
{
    auto& devices = startedDiscovery();
    // The owner hears connecting at once, ahead of the 2000 ms given to the scan.
    setState (connecting);
    devices.beginPortScanner();

    auto& engine = device.getDeviceManager().getEngine();
    // The call may come after the link has gone, so it holds the serial number and whenMissing by
    // value and touches this only once the weak pointer has proved the device alive.
    engine.callAfterDelay (
        scanBeforeConnectingMs,
        [this, &engine, weak = device.weak_from_this(), serialNumber, kind, whenMissing = std::move (whenMissing)]
        {
            // Through the engine, not this link: the scanner stops even when the device has gone meanwhile. The
            // engine drops the calls still waiting when it goes, so one made finds the discovery.
            auto& list = engine.service<SensorModuleDeviceManager>();
            list.stopPortScanner();

            // The link lives as long as its device.
            if (weak.lock() == nullptr)
                return;

            // Without a list, a missing device proves nothing: the lookup is skipped and
            // whenMissing is told so.
            const bool listMade = list.hasRefreshed();

            if (listMade && connectToListed (serialNumber, kind))
                return;

            // Reached with no list or no match. After a failed lookup the owner hears disconnected
            // a second time, so linkStateChanged has to bear repeats.
            setState (disconnected);

            if (whenMissing)
                whenMissing (listMade);
        });
}

// True means that a matching device was handed to connectTo, not that its connection opened; that
// result comes later, through the owner.
bool SensorModuleLink::connectToListed (const juce::String& serialNumber, int kind)
{
    auto& devices = discovery();
    auto listed = devices.getDevice (serialNumber, kind);

    if (listed == nullptr)
        listed = devices.getDevice (serialNumber, DiscoveredDevice::any);

    if (listed == nullptr)
    {
        setState (disconnected);
        return false;
    }

    connectTo (std::move (listed));
    return true;
}

void SensorModuleLink::connectTo (std::shared_ptr<DiscoveredDevice> discovered)
{
    // The former connection leaves the slot first, so a null device or a failed attempt also ends
    // with an empty slot.
    KORVEL_ASSERT_MESSAGE_THREAD;
    slot.replace (nullptr);

    if (discovered == nullptr)
    {
        setState (disconnected);
        return;
    }

    setState (connecting);
    std::shared_ptr<sensorlink::SensorModuleConnection> made;

    // An exception is reported to the log and the device; made then stays null and takes the
    // common way out below.
    try
    {
        made = sensorlink::makeConnectionForDiscoveredDevice (discovered);
    }
    catch (const std::exception& e)
    {
        std::cerr << "Korvel: cannot connect to " << discovered->name << ": " << e.what() << std::endl;
        device.sendConnectionProblem ("Korvel cannot connect to " + discovered->name + ": " + e.what());
    }

    if (made == nullptr)
    {
        setState (disconnected);
        return;
    }

    // Set up before opening, so that the first message already finds its callback and the receive
    // thread its priority.
    made->deliverDataOnReceiveThread (getLivePathRealtimePriority());
    made->addQuaternionCallback (quaternionCallback);
    made->addInertialCallback (inertialCallback);
    made->addBatteryCallback (batteryCallback);
    made->addNotificationCallback (notificationCallback);
    made->addSerialAccessoryCallback (serialAccessoryCallback);
    // The completion below accepts its result only while the slot still holds this connection.
    slot.replace (made);

    // The pointer opening serves only for comparison: it keeps no connection alive and is not
    // dereferenced.
    made->openAsync (
        [this, weak = device.weak_from_this(), opening = made.get(), serialNumber = discovered->serialNumber,
         kind = discovered->connectionKind, name = discovered->name] (SENSORLINK_Result result)
        {
            // The slot and the owner are dealt with on the message thread, so the result is
            // carried there from whichever thread the library reports on.
            juce::MessageManager::callAsync (
                [this, weak, opening, serialNumber, kind, name, result]
                {
                    // The link lives as long as its device; a connection replaced meanwhile has nothing more to say.
                    if (weak.lock() == nullptr || slot.get().get() != opening)
                        return;

                    if (result != SENSORLINK_ResultOk)
                    {
                        setState (disconnected);
                        device.sendConnectionProblem ("The connection to " + name + " could not be opened (error " +
                                                      juce::String ((int) result) + " of the sensor library).");
                    }
                    else
                        opened (serialNumber, kind, name);
                });
        });
}

// Called once the completion has found its connection in the slot. The owner learns the device's
// identity before it hears a connected state.
void SensorModuleLink::opened (const juce::String& serialNumber, int kind, const juce::String& name)
{
    owner.linkOpened (serialNumber, kind, name);

    const auto connection = slot.get();
    const auto config = connection->getConfig();
    // The configuration's type tells the transport: a USB one gives connectedUsb, anything else
    // connectedWireless.
    setState (dynamic_cast<const sensorlink::UsbConnectionConfig*> (config.get()) != nullptr ? connectedUsb
                                                                                             : connectedWireless);

    // A new connection gets its full time before the watcher calls it silent.
    watcher.clearConnectionLost();
    watcher.messageReceived();

    // A device on the network learns from this where to stream.
    connection->ping();
}

// Emptying the slot also voids an opening under way: its completion no longer finds its connection
// there and reports nothing.
void SensorModuleLink::disconnect()
{
    slot.replace (nullptr);
    setState (disconnected);
}
