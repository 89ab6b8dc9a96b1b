#include "devices/SensorRange.h"

#include <cmath>

void SensorRange::recompute() noexcept
{
    offset = min;
    scale = max == min ? 0.0f : 1.0f / (max - min);
}

float SensorRange::map (float value) const noexcept
{
    // A sensor that did not move while calibrating (or a damaged stored range) would otherwise send
    // infinity or NaN on into the mapping engine.
    if (max == min)
        return 0.0f;

    const auto mapped = (value - offset) * scale;
    return std::isfinite (mapped) ? mapped : 0.0f;
}
