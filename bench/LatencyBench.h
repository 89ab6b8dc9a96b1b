#pragma once

// What the latency benchmarks share: waiting for the device thread, timing and reading percentiles.

#include "devices/DeviceManager.h"

#include <algorithm>
#include <vector>

/** Returns once every task posted before the call has run, and what those tasks posted in turn. */
inline void waitForDeviceThread()
{
    juce::WaitableEvent done;
    DeviceManager::getInstance()->callOnDeviceThread (
        [&] { DeviceManager::getInstance()->callOnDeviceThread ([&] { done.signal(); }); });
    done.wait (-1);
}

/** The time between two high-resolution tick counts, in microseconds. */
inline double microsecondsBetween (juce::int64 from, juce::int64 to)
{
    return (double) (to - from) * 1.0e6 / (double) juce::Time::getHighResolutionTicksPerSecond();
}

/** The value below which the fraction p of the values lie; 1.0 gives the largest. */
inline double percentile (std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[std::min (values.size() - 1, (size_t) (p * (double) values.size()))];
}
