#pragma once

#include "devices/DiscoveredDevice.h"

#include <juce_events/juce_events.h>

#include <vector>

class Clock;

/**
    Base of the discoverers: the list of hardware found so far, refreshed on
    every sighting and aged out when a device is no longer seen. Discoverers
    change and read it from one thread at a time; listeners hear of changes on
    the message thread.
*/
class DiscoveredDeviceManager : public juce::ChangeBroadcaster
{
public:
    using DeviceList = std::vector<std::shared_ptr<DiscoveredDevice>>;

    /** The list stamps its sightings by the clock, which must outlive it. */
    explicit DiscoveredDeviceManager (Clock& clockToStampWith) noexcept : clock (clockToStampWith) {}
    ~DiscoveredDeviceManager() override = default;

    /** Called by the discovery window when it opens and when it closes. */
    virtual void startDiscovery() {}
    virtual void stopDiscovery() {}

    /**
        What keeps the discoverer from hearing devices (a port another program
        holds), in words for the performer; empty when nothing does. The
        discoverer sends a change message when this changes.
    */
    virtual juce::String getProblem() const { return {}; }

    /** Stamps the first device of that serial number and kind with the current time; false when none is listed. */
    bool updateTimestampIfListed (const juce::String& serialNumber, int kind);

    // Each returns the new record, or an empty pointer when the device was listed
    // already (its time stamp is then refreshed). None sends a change message.
    std::shared_ptr<DiscoveredDevice> addUsbDevice (const juce::String& name, const juce::String& serialNumber,
                                                    const juce::String& portName);
    std::shared_ptr<DiscoveredDevice> addSerialDevice (const juce::String& name, const juce::String& serialNumber,
                                                       const juce::String& portName, int baudRate, bool rtsCtsEnabled);
    std::shared_ptr<DiscoveredDevice> addUdpDevice (const juce::String& name, const juce::String& serialNumber,
                                                    juce::IPAddress address, juce::uint16 sendPort,
                                                    juce::uint16 receivePort);
    std::shared_ptr<DiscoveredDevice> addTcpDevice (const juce::String& name, const juce::String& serialNumber,
                                                    juce::IPAddress address, juce::uint16 port);
    std::shared_ptr<DiscoveredDevice> addBluetoothDevice (const juce::String& name, const juce::String& address,
                                                          const juce::String& connectionInfo);

    /** Removes every device with that serial number, of any kind; sends no change message. */
    void removeDiscoveredDevice (const juce::String& serialNumber);

    /** Removes the devices not seen for more than maxAgeSeconds; sends a change message when any went. */
    void removeDevicesWithOldTimestamps (int maxAgeSeconds);

    /** The devices whose name contains the filter (all for an empty one) and whose kind matches (1: any). */
    DeviceList getDevices (const juce::String& nameFilter, int kind) const;
    int getNumDevices (const juce::String& nameFilter) const;

    /** The first device with that serial number and kind (1: any), or an empty pointer. */
    std::shared_ptr<DiscoveredDevice> getDevice (const juce::String& serialNumber, int kind) const;

    void sortDevicesByName();
    void clearDevices() { devices.clear(); }

protected:
    DeviceList devices;

private:
    Clock& clock;

    std::shared_ptr<DiscoveredDevice> addIfNew (std::shared_ptr<DiscoveredDevice> candidate);

    JUCE_DECLARE_NON_COPYABLE (DiscoveredDeviceManager)
};
