/*
 * Checks which IPv4 addresses the adapter functions give for a machine whose interfaces are made
 * up. A test fills a FakeInterfaces with names, addresses and up flags, hands it to a function and
 * compares the result as text, so the order of a list counts as well as its content. A subnet
 * search without a match is expected to give 0.0.0.0. The last test runs on the real system and
 * relies only on a loopback adapter that is up.
 */
#include "platform/NetworkAdapters.h"
#include "platform/NetworkInterfaceList.h"
#include "support/FakeNetworkInterfaces.h"

#include <gtest/gtest.h>

namespace
{
using FakeInterfaces = FakeNetworkInterfaces;

juce::StringArray texts (const juce::Array<juce::IPAddress>& addresses)
{
    juce::StringArray result;

    for (auto& a : addresses)
        result.add (a.toString());

    return result;
}
} // namespace

TEST (NetworkAdapters, OnlyLoopbackGivesOneAdapterAddressAndNoLocalOne)
{
    FakeInterfaces machine;
    machine.add ("lo", "127.0.0.1", true);

    EXPECT_EQ (texts (getNetworkAdapterAddresses (machine)), juce::StringArray ({ "127.0.0.1" }));
    EXPECT_TRUE (getLocalIPv4Addresses (machine).isEmpty());
}

TEST (NetworkAdapters, AdaptersThatAreDownAndRepeatedAddressesContributeNothing)
{
    FakeInterfaces machine;
    machine.add ("lo", "127.0.0.1", true);
    machine.add ("eth0", "192.168.1.20", true);
    machine.add ("wlan0", "10.0.0.7", false);
    machine.add ("eth0", "192.168.2.5", true);
    machine.add ("br0", "192.168.1.20", true);

    EXPECT_EQ (texts (getNetworkAdapterAddresses (machine)),
               juce::StringArray ({ "127.0.0.1", "192.168.1.20", "192.168.2.5" }));
    EXPECT_EQ (texts (getLocalIPv4Addresses (machine)), juce::StringArray ({ "192.168.1.20", "192.168.2.5" }));
}

TEST (NetworkAdapters, SubnetLookupMatchesTheFirstThreeBytes)
{
    FakeInterfaces machine;
    machine.add ("eth0", "192.168.1.20", true);
    machine.add ("eth1", "192.168.2.5", true);
    machine.add ("eth2", "192.168.2.9", true);
    machine.add ("wlan0", "10.0.0.7", false);

    // eth1 and eth2 both share 192.168.2 with the target; the one listed first is returned.
    EXPECT_EQ (findLocalAddressInSubnet (machine, juce::IPAddress ("192.168.2.200")).toString(), "192.168.2.5");
    EXPECT_EQ (findLocalAddressInSubnet (machine, juce::IPAddress ("192.168.1.1")).toString(), "192.168.1.20");
    // wlan0 shares 10.0.0 but is down, so it does not match.
    EXPECT_EQ (findLocalAddressInSubnet (machine, juce::IPAddress ("10.0.0.1")).toString(), "0.0.0.0");
    EXPECT_EQ (findLocalAddressInSubnet (machine, juce::IPAddress ("172.16.0.1")).toString(), "0.0.0.0");
}

TEST (NetworkAdapters, BroadcastAddressKeepsTheFirstThreeBytes)
{
    EXPECT_EQ (broadcastAddressOf (juce::IPAddress ("192.168.1.20")).toString(), "192.168.1.255");
    EXPECT_EQ (broadcastAddressOf (juce::IPAddress ("10.0.0.7")).toString(), "10.0.0.255");
}

TEST (NetworkAdapters, SystemThatCannotListAdaptersGivesAnEmptyList)
{
    FakeInterfaces machine;
    machine.add ("eth0", "192.168.1.20", true);
    machine.fails = true;

    EXPECT_TRUE (getNetworkAdapterAddresses (machine).isEmpty());
    EXPECT_EQ (findLocalAddressInSubnet (machine, juce::IPAddress ("192.168.1.1")).toString(), "0.0.0.0");
}

TEST (NetworkAdapters, RealSystemListsItsLoopbackAdapter)
{
    SystemNetworkInterfaceList system;
    std::vector<NetworkInterfaceAddress> listed;
    ASSERT_TRUE (system.getIPv4Addresses (listed));

    auto loopback =
        std::find_if (listed.begin(), listed.end(), [] (auto& a) { return a.address == juce::IPAddress::local(); });
    // Stops the test when nothing was found, since the next line dereferences the iterator.
    ASSERT_NE (loopback, listed.end());
    EXPECT_TRUE (loopback->isUp);

    EXPECT_TRUE (getNetworkAdapterAddresses (system).contains (juce::IPAddress::local()));
    EXPECT_FALSE (getLocalIPv4Addresses (system).contains (juce::IPAddress::local()));
}
