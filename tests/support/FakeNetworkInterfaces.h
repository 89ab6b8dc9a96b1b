#pragma once

#include "platform/NetworkInterfaceList.h"
#include "support/HandedToEngine.h"

#include <vector>

/** Makes the program see exactly the network adapters a test describes while it lives. */
class FakeNetworkInterfaces final : public NetworkInterfaceList
{
public:
    FakeNetworkInterfaces() { testing_support::handToEngine<NetworkInterfaceList> (this); }
    ~FakeNetworkInterfaces() override { testing_support::takeFromEngines<NetworkInterfaceList> (this); }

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
