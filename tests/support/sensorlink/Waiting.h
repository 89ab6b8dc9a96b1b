#pragma once

#include <chrono>
#include <functional>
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

/** A UDP port that was free a moment ago on the loopback interface. */
std::uint16_t freeUdpPort();
} // namespace sensorlink_test
