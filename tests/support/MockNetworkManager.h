#pragma once

#include "support/PeerProcess.h"

#include <memory>
#include <string>

/**
    A private bus standing in for the system bus, with python-dbusmock's
    NetworkManager on it and one Wi-Fi device (support/networkmanager/
    wifi_networks.py). While it lives, DBUS_SYSTEM_BUS_ADDRESS names its bus,
    so a NetworkManager scanner made after it reads the mock. With
    withNetworkManager false the bus has no NetworkManager at all.
*/
class MockNetworkManager
{
public:
    explicit MockNetworkManager (bool withNetworkManager = true);
    ~MockNetworkManager();

    /** False when the bus or the mock could not be started. */
    bool isReady() const { return ready; }

    /** The Wi-Fi device hears a network: name (no blanks), frequency in MHz, strength in percent. */
    bool addAccessPoint (const std::string& ssid, int megahertz, int strengthPercent);

private:
    std::unique_ptr<PeerProcess> bus, networks;
    std::string previousAddress;
    bool hadAddress = false, ready = false;
};
