#pragma once

#include <limits>

/** The range one flex sensor covered during a calibration, and the linear map it gives onto 0..1. */
struct SensorRange
{
    float scale = 1.0f;
    float offset = 0.0f;
    float min = std::numeric_limits<float>::max();
    // The smallest positive float, not the lowest: the stored form has always started from it.
    float max = std::numeric_limits<float>::min();

    void reset() noexcept { *this = {}; }

    /** offset = min, scale = 1 / (max - min); a range without width gets scale 0. */
    void recompute() noexcept;

    /** (value - offset) × scale; a sensor whose range has no width, or that the range cannot map, gives 0. */
    float map (float value) const noexcept;
};
