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
    interface list (getifaddrs) on Linux. Tests hand their engine a list of their own.
*/
class NetworkInterfaceList
{
public:
    virtual ~NetworkInterfaceList() = default;

    /** The IPv4 addresses of all adapters in the system's order; false when the system could not list them. */
    virtual bool getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result) = 0;

    /** The system's own, which an engine uses unless its seams were handed another. */
    static NetworkInterfaceList& system() noexcept;
};

/** The system's adapters, read from the operating system's interface list. */
class SystemNetworkInterfaceList final : public NetworkInterfaceList
{
public:
    bool getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result) override;
};
