#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

/**
    What a Bluetooth LE central asks of the system's Bluetooth stack: the radio,
    scanning for advertisements, the paired devices, connecting and GATT.

    The program has one behind BlueZ over D-Bus (createSystemStack); tests have a
    double. Every completion and every event comes on a thread of the stack,
    possibly on several at once, and never inside the call that asked for it or
    registered the handler, so a handler may take locks its caller holds. A
    completion reports whether the operation completed; a result comes only
    with a completed one. Objects may be released on any thread; a released
    object calls none of its handlers after its last reference has gone.
*/
class BleStack
{
public:
    virtual ~BleStack() = default;

    enum class RadioState
    {
        on,
        off,
        /** Neither: disabled by the system, gone, or not known. */
        other
    };

    enum class ScannerState
    {
        created,
        started,
        stopping,
        stopped,
        aborted
    };

    enum class WatcherState
    {
        created,
        started,
        enumerationCompleted,
        stopping,
        stopped,
        aborted
    };

    /** What a client characteristic configuration is set to. */
    enum class ClientConfiguration
    {
        notify = 1,
        indicate = 2
    };

    enum class WriteOption
    {
        withResponse,
        withoutResponse
    };

    /** Characteristic property bits, as Bluetooth numbers them in a characteristic declaration. */
    struct CharacteristicProperty
    {
        static constexpr std::uint32_t broadcast = 0x01, read = 0x02, writeWithoutResponse = 0x04, write = 0x08,
                                       notify = 0x10, indicate = 0x20, authenticatedSignedWrites = 0x40,
                                       extendedProperties = 0x80;
    };

    /** The radio of an adapter; its state is cached and may be read on any thread. */
    class Radio
    {
    public:
        virtual ~Radio() = default;
        virtual RadioState getState() const = 0;
        /** Replaces the handler called after each change of the state. */
        virtual void setStateChangedHandler (std::function<void()> handler) = 0;
    };

    class Adapter
    {
    public:
        virtual ~Adapter() = default;
        virtual bool isLowEnergySupported() const = 0;
        virtual void getRadio (std::function<void (bool completed, std::shared_ptr<Radio>)> completion) = 0;
    };

    /** One advertisement or scan response as it was heard. */
    struct Advertisement
    {
        /** The 48-bit Bluetooth address, most significant byte highest. */
        std::uint64_t address = 0;
        std::int16_t rssi = 0;
        /** Empty when this advertisement carried no name. */
        juce::String localName;
        std::vector<juce::Uuid> serviceUuids;
    };

    class AdvertisementScanner
    {
    public:
        virtual ~AdvertisementScanner() = default;
        virtual ScannerState getState() const = 0;
        /** Active scanning sends scan requests, so that scan responses (often carrying names) are heard. */
        virtual void setActiveScanning (bool active) = 0;
        virtual void setReceivedHandler (std::function<void (const Advertisement&)> handler) = 0;
        /** Asks the scanner to start; false when the stack refuses the call (it may be busy starting). */
        virtual bool start() = 0;
        virtual void stop() = 0;
    };

    /** A paired device as the watcher lists it. */
    struct PairedEntry
    {
        /** What deviceFromId opens. */
        juce::String id;
        /** Absent when the stack could not say. */
        std::optional<bool> isConnected;
    };

    /** Lists the paired Bluetooth LE devices, then reports them coming, changing and going. */
    class DeviceWatcher
    {
    public:
        virtual ~DeviceWatcher() = default;
        virtual WatcherState getState() const = 0;
        virtual void setHandlers (std::function<void (const PairedEntry&)> added,
                                  std::function<void (const PairedEntry&)> updated,
                                  std::function<void (const juce::String& id)> removed) = 0;
        /** False when the stack refuses to start it. */
        virtual bool start() = 0;
        virtual void stop() = 0;
    };

    class GattCharacteristic
    {
    public:
        virtual ~GattCharacteristic() = default;
        virtual juce::Uuid getUuid() const = 0;
        /** CharacteristicProperty bits. */
        virtual std::uint32_t getProperties() const = 0;

        /** Asks the device to notify or indicate; success means it accepted. */
        virtual void writeClientConfiguration (ClientConfiguration value,
                                               std::function<void (bool completed, bool success)> completion) = 0;

        /**
            Adds a handler for each value the device notifies or indicates: the
            bytes are valid only during the call. Every handler added is called
            for every value.
        */
        virtual void addValueChangedHandler (std::function<void (std::span<const std::uint8_t>)> handler) = 0;

        virtual void writeValue (std::vector<std::uint8_t> bytes, WriteOption option,
                                 std::function<void (bool completed, bool success)> completion) = 0;
    };

    class GattService
    {
    public:
        virtual ~GattService() = default;
        virtual juce::Uuid getUuid() const = 0;
        virtual void requestAccess (std::function<void (bool completed)> completion) = 0;
        virtual void getCharacteristics (
            std::function<void (bool completed, bool success, std::vector<std::shared_ptr<GattCharacteristic>>)>
                completion) = 0;
    };

    /** The GATT link to one device: keeps it connected while asked to, and knows the largest PDU. */
    class GattSession
    {
    public:
        virtual ~GattSession() = default;
        virtual void setMaintainConnection (bool maintain) = 0;
        virtual int getMaxPduSize() const = 0;
        virtual void setMaxPduSizeChangedHandler (std::function<void (int newSize)> handler) = 0;
    };

    class Device
    {
    public:
        virtual ~Device() = default;
        /** Empty when the stack knows no name. */
        virtual juce::String getName() const = 0;
        virtual std::uint64_t getAddress() const = 0;
        virtual bool isConnected() const = 0;
        virtual void setConnectionStatusChangedHandler (std::function<void (bool connected)> handler) = 0;
        /** What openGattSession takes. */
        virtual juce::String getDeviceId() const = 0;
        /** The device's services, read from the device rather than from a cache where the stack can. */
        virtual void getGattServices (
            std::function<void (bool completed, std::vector<std::shared_ptr<GattService>>)> completion) = 0;
        /** Lets the device go: a connection this program asked for is ended. */
        virtual void close() = 0;
    };

    /** How many Bluetooth adapters the system has. */
    virtual void findAdapters (std::function<void (bool completed, int count)> completion) = 0;
    virtual void getDefaultAdapter (std::function<void (bool completed, std::shared_ptr<Adapter>)> completion) = 0;

    /** A new scanner, not started; nullptr when none can be made. */
    virtual std::shared_ptr<AdvertisementScanner> createAdvertisementScanner() = 0;
    /** A new watcher of paired devices, not started; nullptr when none can be made. */
    virtual std::shared_ptr<DeviceWatcher> createPairedDeviceWatcher() = 0;

    /** Completes without a device when the stack does not know the device. */
    virtual void deviceFromId (const juce::String& id,
                               std::function<void (bool completed, std::shared_ptr<Device>)> completion) = 0;
    virtual void deviceFromAddress (std::uint64_t address,
                                    std::function<void (bool completed, std::shared_ptr<Device>)> completion) = 0;

    virtual void openGattSession (const juce::String& deviceId,
                                  std::function<void (bool completed, std::shared_ptr<GattSession>)> completion) = 0;

    /** The system's stack: BlueZ on the system bus (DBUS_SYSTEM_BUS_ADDRESS names another). */
    static std::unique_ptr<BleStack> createSystemStack();
};
