#pragma once

#include <chrono>
#include <cstdint>

namespace sensorlib
{
/**
    The library's waits and intervals, in one place so that tests (and a host
    with unusual needs) can shorten them. The defaults are the protocol's.
*/
struct Timing
{
    std::chrono::milliseconds tcpConnectTimeout { 3000 };
    std::chrono::milliseconds statisticsInterval { 1000 };
    std::uint32_t pingRetries = 4;
    std::chrono::milliseconds pingAttemptTimeout { 200 };
    std::chrono::milliseconds announcementExpiry { 2000 };
    std::chrono::milliseconds networkInterfacesRefresh { 1000 };
    std::uint16_t announcementPort = 10000;
    std::chrono::milliseconds scannerTurn { 100 };
    std::chrono::milliseconds portCheckInterval { 1000 };
    // A medium whose reads fail (a vanished device) is retried at this pace rather than in a busy loop.
    std::chrono::milliseconds readErrorPause { 10 };
    // The announcement listener's clock, by which announcements age; a test may give its own.
    std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
};

/** The timing in force. */
Timing getTiming();

/** Replaces the timing; objects read it when they start a wait, so it applies to what starts afterwards. */
void setTiming (const Timing& timing);

/** Sets a timing for a scope and puts the previous one back at its end. */
class ScopedTiming
{
public:
    explicit ScopedTiming (const Timing& timing) : previous (getTiming()) { setTiming (timing); }
    ~ScopedTiming() { setTiming (previous); }

private:
    Timing previous;

    ScopedTiming (const ScopedTiming&) = delete;
    ScopedTiming& operator= (const ScopedTiming&) = delete;
};
} // namespace sensorlib
