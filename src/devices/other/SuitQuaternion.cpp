/*
 * Quaternion arithmetic on x, y, z, w: product, conjugate, rotation of a vector and conversion to
 * angles. Nothing here normalises, so callers need unit quaternions for pure rotations.
 */
#include "devices/other/SuitQuaternion.h"

#include <cmath>

// The order matters: rotating by a * b turns by b first, then by a.
SuitQuaternion SuitQuaternion::operator* (const SuitQuaternion& b) const noexcept
{
    return { w * b.x + x * b.w + y * b.z - z * b.y, w * b.y - x * b.z + y * b.w + z * b.x,
             w * b.z + x * b.y - y * b.x + z * b.w, w * b.w - x * b.x - y * b.y - z * b.z };
}

SuitQuaternion SuitQuaternion::conjugate() const noexcept
{
    // Flipping the sign bits keeps a NaN a NaN and turns 0 into -0, as negation would not always.
    return { std::copysign (x, std::signbit (x) ? 1.0f : -1.0f), std::copysign (y, std::signbit (y) ? 1.0f : -1.0f),
             std::copysign (z, std::signbit (z) ? 1.0f : -1.0f), w };
}

SuitVector SuitQuaternion::rotate (const SuitVector& v) const noexcept
{
    // A quaternion of length 2 would also stretch the vector fourfold.
    const auto r = *this * SuitQuaternion { v.x, v.y, v.z, 0.0f } * conjugate();
    return { r.x, r.y, r.z };
}

std::array<float, 3> SuitQuaternion::toEulerDegrees() const noexcept
{
    constexpr float degreesPerRadian = 57.295776f;
    const auto t = x * y + z * w;
    const auto third = std::asin (2.0f * t) * degreesPerRadian;

    // Here the third angle is 90 degrees and the other two turn about one axis, so the second
    // takes the whole turn: all parts 0.5 give 0, 90, 90.
    if (t == 0.5f)
        return { 0.0f, 2.0f * std::atan2 (x, w) * degreesPerRadian, third };

    if (t == -0.5f)
        return { 0.0f, -2.0f * std::atan2 (x, w) * degreesPerRadian, third };

    return { std::atan2 (2.0f * x * w - 2.0f * y * z, 1.0f - 2.0f * x * x - 2.0f * z * z) * degreesPerRadian,
             std::atan2 (2.0f * y * w - 2.0f * x * z, 1.0f - 2.0f * y * y - 2.0f * z * z) * degreesPerRadian, third };
}
