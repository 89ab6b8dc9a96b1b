#include "devices/orientation/Quaternion.h"

#include <algorithm>
#include <cmath>

Quaternion::Quaternion (float wToUse, float xToUse, float yToUse, float zToUse) noexcept
    : w (wToUse), x (xToUse), y (yToUse), z (zToUse)
{
    normalise();
}

void Quaternion::normalise() noexcept
{
    const auto norm = std::sqrt (w * w + x * x + y * y + z * z);

    // A device that sends zeros (not yet settled, or a damaged packet) must not turn every later value into NaN.
    if (norm == 0.0f || !std::isfinite (norm))
    {
        *this = {};
        return;
    }

    w /= norm;
    x /= norm;
    y /= norm;
    z /= norm;
}

EulerAngles quaternionToEulerDegrees (float x, float y, float z, float w) noexcept
{
    constexpr float degreesPerRadian = 57.295776f;

    // Rounding can push s just past ±1, where asin has no value.
    const auto s = std::clamp (2.0f * (x * z - y * w), -1.0f, 1.0f);

    return { std::atan2 (2.0f * (y * z + x * w), 2.0f * (z * z + w * w) - 1.0f) * degreesPerRadian,
             -std::asin (s) * degreesPerRadian,
             std::atan2 (2.0f * (x * y + z * w), 2.0f * (x * x + w * w) - 1.0f) * degreesPerRadian };
}
