#pragma once

#include <juce_core/juce_core.h>

class NetworkInterfaceList;

/**
    The IPv4 addresses of the listed adapters that are up, in the order the
    list gives them, without duplicates; empty when the list cannot say.
    Any thread.
*/
juce::Array<juce::IPAddress> getNetworkAdapterAddresses (NetworkInterfaceList& adapters);

/** The adapter addresses without 127.0.0.1. */
juce::Array<juce::IPAddress> getLocalIPv4Addresses (NetworkInterfaceList& adapters);

/** The first adapter address in the same /24 network as the given one; 0.0.0.0 when there is none. */
juce::IPAddress findLocalAddressInSubnet (NetworkInterfaceList& adapters, const juce::IPAddress& address);

/** The broadcast address of the address's /24 network: its first three bytes and 255. */
juce::IPAddress broadcastAddressOf (const juce::IPAddress& address);
