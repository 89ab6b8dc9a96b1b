#pragma once

#include "devices/ConnectionWatcher.h"
#include "devices/DiscoveredDevice.h"
#include "devices/sensormodule/SensorModuleConnectionSlot.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>
#include <memory>

class Device;
class SensorModuleDeviceManager;

/**
    The connection of a device reached through the sensor connection library
    (the 2025 glove, the generic module), from the port scan to the freeing of
    a replaced connection: it finds the device the discovery lists, opens the
    connection, tells its owner what opened and in which state it is, closes
    it again, and watches an open one for silence.

    Every connection hands its messages to the owner on its own receive
    thread, started like the device thread, so that no hop at ordinary
    priority lies between a datagram and the device thread; one thread at a
    time (see DeliveryTurn), each message stamped for the watcher. A device
    the discovery no longer offers (none) is refused, and leaves the owner
    disconnected.
*/
class SensorModuleLink
{
public:
    static constexpr int scanBeforeConnectingMs = 2000;

    /** The states it reports, as the devices' connection-state values: off, over the network, over USB, connecting. */
    static constexpr int disconnected = 0, connectedWireless = 1, connectedUsb = 2, connecting = 3;

    /** What the owning device makes of what its link reports. */
    class Owner
    {
    public:
        virtual ~Owner() = default;

        // On the open connection's receive thread, one message at a time: no allocation, no waiting.
        virtual void handleQuaternionMessage (const sensorlink::SENSORLINK_QuaternionMessage&) noexcept {}
        virtual void handleInertialMessage (const sensorlink::SENSORLINK_InertialMessage&) noexcept {}
        virtual void handleBatteryMessage (const sensorlink::SENSORLINK_BatteryMessage&) noexcept {}
        virtual void handleNotificationMessage (const sensorlink::SENSORLINK_NotificationMessage&) noexcept {}
        virtual void handleSerialAccessoryMessage (const sensorlink::SENSORLINK_SerialAccessoryMessage&) noexcept {}

        /** The link's state changed. Message thread. */
        virtual void linkStateChanged (int state) = 0;

        /** A connection opened to the device of this serial number, kind and name; the state says connected right
            after. Message thread. */
        virtual void linkOpened (const juce::String& serialNumber, int kind, const juce::String& name) = 0;
    };

    /**
        The watcher watches the device's connection-state value, which the
        owner keeps as the link reports, while the device's manager lets it.
    */
    SensorModuleLink (Device& device, Owner& owner, const juce::Value& connectionState, DeviceManager& devices);

    /** Frees every connection: the owner's handlers must still work until it returns. Message thread. */
    ~SensorModuleLink();

    //==============================================================================
    /**
        Scans the ports for a moment, then connects to the device of that
        serial number the discovery lists: of the kind given first, then of
        any kind (plugged in instead of on the network, say). When none is
        listed the owner is left disconnected and whenMissing is called, told
        whether the discovery's list had been made. Message thread.
    */
    void scanAndConnect (const juce::String& serialNumber, int kind, std::function<void (bool listMade)> whenMissing);

    /** The same without the scan; false, and disconnected, when the discovery lists no such device. */
    bool connectToListed (const juce::String& serialNumber, int kind);

    /** Replaces the connection with one to this device; for none, only closes it. Message thread. */
    void connectTo (std::shared_ptr<DiscoveredDevice> device);

    /** Closes the connection. Message thread. */
    void disconnect();

    /** Closes and frees every connection; the owner's handlers are not called any more. Message thread. */
    void releaseAll() { slot.releaseAll(); }

    //==============================================================================
    /** The current connection, for the message thread. */
    const std::shared_ptr<sensorlink::SensorModuleConnection>& getConnection() const noexcept { return slot.get(); }

    /** Reads the current connection from any thread (the device thread's feedback), safe from its replacement. */
    SensorModuleConnectionSlot::Reader readConnection() const noexcept
    {
        return SensorModuleConnectionSlot::Reader (slot);
    }

    SensorModuleConnectionSlot& getSlot() noexcept { return slot; }

    /** Stamped by every message; the owner says what a silent connection does and how it is sought again. */
    ConnectionWatcher& getWatcher() noexcept { return watcher; }

    /** The device's engine's discovery, started now if it was not. */
    SensorModuleDeviceManager& startedDiscovery() const;

    /** The device's engine's discovery, started or not; starts nothing. */
    SensorModuleDeviceManager& discovery() const noexcept;

private:
    void setState (int state) { owner.linkStateChanged (state); }
    void opened (const juce::String& serialNumber, int kind, const juce::String& name);

    template <typename Message, void (Owner::*handler) (const Message&) noexcept>
    std::function<void (Message)> deliverer();

    Device& device;
    Owner& owner;
    ConnectionWatcher watcher;

    // Taken by the thread handling a message: one connection's thread at a time (see DeliveryTurn).
    std::atomic_flag deliveryTurn = ATOMIC_FLAG_INIT;

    // Handed to each connection by address: they outlive every connection.
    std::function<void (sensorlink::SENSORLINK_QuaternionMessage)> quaternionCallback;
    std::function<void (sensorlink::SENSORLINK_InertialMessage)> inertialCallback;
    std::function<void (sensorlink::SENSORLINK_BatteryMessage)> batteryCallback;
    std::function<void (sensorlink::SENSORLINK_NotificationMessage)> notificationCallback;
    std::function<void (sensorlink::SENSORLINK_SerialAccessoryMessage)> serialAccessoryCallback;

    // Last: connections are freed first, while everything their callbacks reach still exists.
    SensorModuleConnectionSlot slot;

    JUCE_DECLARE_NON_COPYABLE (SensorModuleLink)
};
