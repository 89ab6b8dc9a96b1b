#pragma once

#include "support/PeerProcess.h"

#include <memory>
#include <string>
#include <vector>

/**
    A private bus standing in for the system bus, with python-dbusmock's BlueZ
    on it and one peripheral carrying the ring's API service (support/bluez/
    ble_peripheral.py). While it lives, DBUS_SYSTEM_BUS_ADDRESS names its bus,
    so the program's own BlueZ stack, made after it, talks to the mock.
*/
class MockBluez
{
public:
    MockBluez();
    ~MockBluez();

    /** False when the bus or the mock could not be started. */
    bool isReady() const { return ready; }

    /** Sends one of the peripheral's commands and returns the lines it answered, without its closing "ok". */
    std::vector<std::string> command (const std::string& line);

private:
    std::unique_ptr<PeerProcess> bus, peripheral;
    std::string previousAddress;
    bool hadAddress = false, ready = false;
};
