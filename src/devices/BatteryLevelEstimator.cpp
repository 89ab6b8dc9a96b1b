/*
 * Keeps the last seven voltages as fractions of the usable span in a ring, where 3.65 V is stored
 * as 0.5 and a charging reading as 0. The level is computed from the ring on each request.
 */
#include "devices/BatteryLevelEstimator.h"

#include <algorithm>
#include <cmath>

void BatteryLevelEstimator::addReading (const Battery& battery) noexcept
{
    // A reading that is no number says nothing about the charge, as one taken while charging.
    const auto v = battery.isCharging || ! std::isfinite (battery.voltage) ? 0.0f : battery.voltage;
    readings[(size_t) nextIndex] = (juce::jlimit (minimumVoltage, maximumVoltage, v) - minimumVoltage) / range;
    nextIndex = (nextIndex + 1) % numReadings;
}

float BatteryLevelEstimator::getLevel() const noexcept
{
    if (std::none_of (readings.begin(), readings.end(), [] (float r) { return r == 0.0f; }))
    {
        // Sorting a copy leaves the ring in order of arrival, which nextIndex relies on to
        // overwrite the oldest reading.
        auto sorted = readings;
        std::sort (sorted.begin(), sorted.end());
        return sorted[numReadings / 2];
    }

    float lowest = 0.0f;

    for (auto r : readings)
        if (r > 0.0f && (lowest == 0.0f || r < lowest))
            lowest = r;

    return lowest;
}
