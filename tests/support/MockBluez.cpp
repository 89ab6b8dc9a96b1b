/*
 * Runs a D-Bus daemon of its own and a scripted Bluetooth peripheral on it, with
 * DBUS_SYSTEM_BUS_ADDRESS pointing there for this object's lifetime. Tests drive the peripheral
 * with lines of text.
 */
#include "support/MockBluez.h"

#include <cstdlib>

namespace
{
constexpr int startTimeoutMs = 30000, answerTimeoutMs = 10000;
}

MockBluez::MockBluez()
{
    if (const char* previous = std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"))
    {
        hadAddress = true;
        previousAddress = previous;
    }

    bus = std::make_unique<PeerProcess> (
        std::vector<std::string> { "dbus-daemon", "--session", "--nofork", "--print-address=1" });
    const auto address = bus->readLine (startTimeoutMs);

    if (! address.has_value() || address->empty())
        return;

    // Set before the peripheral starts, so that it inherits the address. Without an address the
    // environment stays as it was and command() returns nothing.
    setenv ("DBUS_SYSTEM_BUS_ADDRESS", address->c_str(), 1);

    peripheral =
        std::make_unique<PeerProcess> (std::vector<std::string> { KORVEL_SYSTEM_PYTHON, KORVEL_BLE_PERIPHERAL });
    ready = peripheral->readLine (startTimeoutMs) == std::optional<std::string> ("ready");
}

MockBluez::~MockBluez()
{
    if (peripheral != nullptr && peripheral->writeLine ("quit"))
        peripheral->waitForExit (answerTimeoutMs);

    // The peripheral goes before the bus it is connected to.
    peripheral = nullptr;
    bus = nullptr;

    if (hadAddress)
        setenv ("DBUS_SYSTEM_BUS_ADDRESS", previousAddress.c_str(), 1);
    else
        unsetenv ("DBUS_SYSTEM_BUS_ADDRESS");
}

std::vector<std::string> MockBluez::command (const std::string& line)
{
    std::vector<std::string> answer;

    if (peripheral == nullptr || ! peripheral->writeLine (line))
        return answer;

    // "ok" ends an answer and is left out; "end" and lines starting with "notifying" or "unknown"
    // end it and are kept. After a time-out the lines read so far are returned.
    while (auto next = peripheral->readLine (answerTimeoutMs))
    {
        if (*next == "ok")
            break;

        answer.push_back (*next);

        if (*next == "end" || next->rfind ("notifying", 0) == 0 || next->rfind ("unknown", 0) == 0)
            break;
    }

    return answer;
}
