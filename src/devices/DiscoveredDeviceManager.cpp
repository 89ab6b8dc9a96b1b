/*
 * Keeps the list of found hardware, in which a record is identified by serial number and
 * connection kind together. The add methods build a record of their kind and pass it to addIfNew,
 * which either refreshes the stamp of the listed one or appends the new one. Ageing later drops
 * records by that stamp, so a device stays listed only while it is sighted again in time. Lookups
 * hand out shared pointers to the listed records, not copies.
 */
#include "devices/DiscoveredDeviceManager.h"

#include "core/Clock.h"

#include <algorithm>

namespace
{
// The wildcard works on the wanted side: wanting usb (2) matches kind 2 alone, wanting any (1)
// matches every kind.
bool kindMatches (int kind, int wanted) { return wanted == DiscoveredDevice::any || kind == wanted; }
} // namespace

bool DiscoveredDeviceManager::updateTimestampIfListed (const juce::String& serialNumber, int kind)
{
    for (auto& d : devices)
    {
        // Kinds are compared exactly here, without the wildcard, so one serial number seen over
        // USB and over UDP makes two records.
        if (d->serialNumber == serialNumber && d->connectionKind == kind)
        {
            d->timeStamp = clock.currentTimeMillis();
            return true;
        }
    }

    return false;
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::addIfNew (std::shared_ptr<DiscoveredDevice> candidate)
{
    // A device listed already keeps its old record, with the name, port or address of its first
    // sighting; the candidate's details are dropped and only the stamp moves. The candidate must
    // not be null.
    if (updateTimestampIfListed (candidate->serialNumber, candidate->connectionKind))
        return {};

    // Stamped before it is listed: with the initial stamp of 0 the next ageing would remove it at
    // once.
    candidate->timeStamp = clock.currentTimeMillis();
    devices.push_back (candidate);
    return candidate;
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::addUsbDevice (const juce::String& name,
                                                                         const juce::String& serialNumber,
                                                                         const juce::String& portName)
{
    return addIfNew (std::make_shared<USBDiscoveredDevice> (name, serialNumber, portName));
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::addSerialDevice (const juce::String& name,
                                                                            const juce::String& serialNumber,
                                                                            const juce::String& portName, int baudRate,
                                                                            bool rtsCtsEnabled)
{
    return addIfNew (std::make_shared<SerialDiscoveredDevice> (name, serialNumber, portName, baudRate, rtsCtsEnabled));
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::addUdpDevice (const juce::String& name,
                                                                         const juce::String& serialNumber,
                                                                         juce::IPAddress address, juce::uint16 sendPort,
                                                                         juce::uint16 receivePort)
{
    return addIfNew (std::make_shared<UDPDiscoveredDevice> (name, serialNumber, address, sendPort, receivePort));
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::addTcpDevice (const juce::String& name,
                                                                         const juce::String& serialNumber,
                                                                         juce::IPAddress address, juce::uint16 port)
{
    return addIfNew (std::make_shared<TCPDiscoveredDevice> (name, serialNumber, address, port));
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::addBluetoothDevice (const juce::String& name,
                                                                               const juce::String& address,
                                                                               const juce::String& connectionInfo)
{
    // The address takes the place of the serial number, so it is what later lookups and removals
    // must pass.
    return addIfNew (std::make_shared<BluetoothDiscoveredDevice> (name, address, connectionInfo));
}

void DiscoveredDeviceManager::removeDiscoveredDevice (const juce::String& serialNumber)
{
    // Only the list lets go of the records; whoever else shares one keeps it alive.
    devices.erase (std::remove_if (devices.begin(), devices.end(),
                                   [&] (const auto& d) { return d->serialNumber == serialNumber; }),
                   devices.end());
}

void DiscoveredDeviceManager::removeDevicesWithOldTimestamps (int maxAgeSeconds)
{
    // The cast comes before the multiplication so that a large age cannot overflow an int. At
    // 50000 ms with an age of 10 s the limit is 40000: a stamp of 40000 stays, 39999 goes.
    const auto oldest = clock.currentTimeMillis() - (juce::int64) maxAgeSeconds * 1000;
    const auto sizeBefore = devices.size();

    devices.erase (
        std::remove_if (devices.begin(), devices.end(), [oldest] (const auto& d) { return d->timeStamp < oldest; }),
        devices.end());

    // A changed size is the sign that something was removed; a pass that removes nothing leaves
    // listeners undisturbed.
    if (devices.size() != sizeBefore)
        sendChangeMessage();
}

DiscoveredDeviceManager::DeviceList DiscoveredDeviceManager::getDevices (const juce::String& nameFilter, int kind) const
{
    DeviceList found;

    // The name test is case-sensitive, and the result keeps the order of the list.
    for (auto& d : devices)
        if (kindMatches (d->connectionKind, kind) && (nameFilter.isEmpty() || d->name.contains (nameFilter)))
            found.push_back (d);

    return found;
}

int DiscoveredDeviceManager::getNumDevices (const juce::String& nameFilter) const
{
    // Without a filter every record counts, so no temporary list is built.
    if (nameFilter.isEmpty())
        return (int) devices.size();

    return (int) getDevices (nameFilter, DiscoveredDevice::any).size();
}

std::shared_ptr<DiscoveredDevice> DiscoveredDeviceManager::getDevice (const juce::String& serialNumber, int kind) const
{
    for (auto& d : devices)
        if (d->serialNumber == serialNumber && kindMatches (d->connectionKind, kind))
            return d;

    return {};
}

void DiscoveredDeviceManager::sortDevicesByName()
{
    // An insertion sort: stable, so devices of one name keep the order in which
    // they were found, and without the temporary buffer of std::stable_sort.
    const auto byName = [] (const auto& a, const auto& b) { return a->name < b->name; };

    // Everything before it is sorted already; the rotation moves *it to just after the last name
    // not greater than its own. For A, C, B the last step finds C and rotates C, B into B, C.
    for (auto it = devices.begin(); it != devices.end(); ++it)
        std::rotate (std::upper_bound (devices.begin(), it, *it, byName), it, std::next (it));
}
