/*
 * Derives address lists, a subnet match and a broadcast address from the adapter list. The
 * filtering for adapters that are up sits in getNetworkAdapterAddresses, which the other lookups
 * build on; it reads the list afresh, so nothing is kept between calls.
 */
#include "platform/NetworkAdapters.h"

#include "platform/NetworkInterfaceList.h"

juce::Array<juce::IPAddress> getNetworkAdapterAddresses (NetworkInterfaceList& adapters)
{
    std::vector<NetworkInterfaceAddress> listed;
    juce::Array<juce::IPAddress> addresses;

    if (! adapters.getIPv4Addresses (listed))
        return addresses;

    for (auto& entry : listed)
        if (entry.isUp)
            addresses.addIfNotAlreadyThere (entry.address);

    return addresses;
}

juce::Array<juce::IPAddress> getLocalIPv4Addresses (NetworkInterfaceList& adapters)
{
    auto addresses = getNetworkAdapterAddresses (adapters);
    addresses.removeAllInstancesOf (juce::IPAddress::local());
    return addresses;
}

juce::IPAddress findLocalAddressInSubnet (NetworkInterfaceList& adapters, const juce::IPAddress& address)
{
    for (auto& candidate : getNetworkAdapterAddresses (adapters))
        if (candidate.address[0] == address.address[0] && candidate.address[1] == address.address[1] &&
            candidate.address[2] == address.address[2])
            return candidate;

    return juce::IPAddress (0, 0, 0, 0);
}

juce::IPAddress broadcastAddressOf (const juce::IPAddress& address)
{
    return juce::IPAddress (address.address[0], address.address[1], address.address[2], 255);
}
