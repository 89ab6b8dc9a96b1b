/*
 * Runs a private D-Bus daemon and, unless told not to, a Python mock on it, with
 * DBUS_SYSTEM_BUS_ADDRESS naming that daemon until destruction. The constructor stops at the first
 * step that fails and leaves ready false. Access points then go to the mock as lines of text, each
 * confirmed by a line "ok".
 */
#include "support/MockNetworkManager.h"

#include <cstdlib>

namespace
{
constexpr int mockStartTimeoutMs = 30000, mockAnswerTimeoutMs = 10000;
}

MockNetworkManager::MockNetworkManager (bool withNetworkManager)
{
    if (const char* previous = std::getenv ("DBUS_SYSTEM_BUS_ADDRESS"))
    {
        hadAddress = true;
        previousAddress = previous;
    }

    bus = std::make_unique<PeerProcess> (
        std::vector<std::string> { "dbus-daemon", "--session", "--nofork", "--print-address=1" });
    // The daemon prints its address on standard output, so this read also waits for it to start.
    const auto address = bus->readLine (mockStartTimeoutMs);

    if (! address.has_value() || address->empty())
        return;

    // Must come before the mock is spawned, since PeerProcess copies the environment at that
    // moment.
    setenv ("DBUS_SYSTEM_BUS_ADDRESS", address->c_str(), 1);

    if (! withNetworkManager)
    {
        ready = true;
        return;
    }

    networks =
        std::make_unique<PeerProcess> (std::vector<std::string> { KORVEL_SYSTEM_PYTHON, KORVEL_WIFI_NETWORKS_MOCK });
    ready = networks->readLine (mockStartTimeoutMs) == std::optional<std::string> ("ready");
}

MockNetworkManager::~MockNetworkManager()
{
    if (networks != nullptr && networks->writeLine ("quit"))
        networks->waitForExit (mockAnswerTimeoutMs);

    // The mock ends before its bus, and both before the old address returns.
    networks = nullptr;
    bus = nullptr;

    if (hadAddress)
        setenv ("DBUS_SYSTEM_BUS_ADDRESS", previousAddress.c_str(), 1);
    else
        unsetenv ("DBUS_SYSTEM_BUS_ADDRESS");
}

bool MockNetworkManager::addAccessPoint (const std::string& ssid, int megahertz, int strengthPercent)
{
    if (networks == nullptr || ! networks->writeLine ("ap " + ssid + " " + std::to_string (megahertz) + " " +
                                                      std::to_string (strengthPercent)))
        return false;

    return networks->readLine (mockAnswerTimeoutMs) == std::optional<std::string> ("ok");
}
