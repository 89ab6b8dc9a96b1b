#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <netinet/in.h>
#include <thread>

namespace sensorlink_test
{
/** Checks a condition every millisecond until it holds or the time-out passes; returns whether it held. */
inline bool eventually (const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds (10))
{
    const auto end = std::chrono::steady_clock::now() + timeout;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

/** A UDP port that was free a moment ago, and that no socket bound to port 0 is handed meanwhile. */
std::uint16_t freeUdpPort();

/** The loopback interface's address with this port, as the socket calls take it. */
sockaddr_in loopbackAddress (std::uint16_t port);
} // namespace sensorlink_test
