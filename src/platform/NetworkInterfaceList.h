#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One IPv4 address of one network adapter, as the system lists it. */
struct NetworkInterfaceAddress
{
    juce::String adapterName;
    juce::IPAddress address;
    bool isUp = false;
};

/**
    The system's list of network adapters with their IPv4 addresses: the
    interface list (getifaddrs) on Linux. Tests install their own list.
*/
class NetworkInterfaceList
{
public:
    virtual ~NetworkInterfaceList() = default;

    /** The IPv4 addresses of all adapters in the system's order; false when the system could not list them. */
    virtual bool getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result) = 0;

    /** The list in use: the system's, unless a test installed its own. */
    static NetworkInterfaceList& get() noexcept;
    static void install (NetworkInterfaceList* listToUse) noexcept;
};

/** The system's adapters, read from the operating system's interface list. */
class SystemNetworkInterfaceList final : public NetworkInterfaceList
{
public:
    bool getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result) override;
};
