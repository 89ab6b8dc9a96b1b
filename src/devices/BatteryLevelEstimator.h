#pragma once

#include "devices/Battery.h"

#include <array>

/**
    Turns a glove's battery voltage into a charge level of 0..1 that does not
    jump with every noisy reading: the median of the last seven readings.

    While charging the voltage says nothing about the charge, so each such
    reading counts as 0; as long as any reading in the window is 0 the level is
    the lowest reading above 0, so a glove just started (or just unplugged)
    shows its first real reading at once.
*/
class BatteryLevelEstimator
{
public:
    static constexpr float maximumVoltage = 4.1f;
    static constexpr float minimumVoltage = 3.2f;
    static constexpr float range = maximumVoltage - minimumVoltage;
    static constexpr int numReadings = 7;

    void addReading (const Battery& battery) noexcept;
    float getLevel() const noexcept;

private:
    std::array<float, numReadings> readings {};
    int nextIndex = 0;
};
