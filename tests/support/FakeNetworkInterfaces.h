#pragma once

#include "platform/NetworkInterfaceList.h"

#include <vector>

/** Makes the engine it is handed to see exactly the network adapters a test describes. */
class FakeNetworkInterfaces final : public NetworkInterfaceList
{
public:
    bool getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result) override
    {
        result = addresses;
        return ! fails;
    }

    void add (const char* adapter, const char* address, bool up = true)
    {
        addresses.push_back ({ adapter, juce::IPAddress (address), up });
    }

    std::vector<NetworkInterfaceAddress> addresses;
    bool fails = false;
};
