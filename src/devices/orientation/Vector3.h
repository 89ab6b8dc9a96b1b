#pragma once

#include <algorithm>
#include <cmath>

/** A vector in single precision; the glove frame is +x forwards, +y left, +z up. */
struct Vector3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    float length() const noexcept { return std::sqrt (x * x + y * y + z * z); }

    /** The unit vector in this direction, or the zero vector when the length is 0. */
    Vector3 normalised() const noexcept
    {
        const auto len = length();

        if (len == 0.0f)
            return {};

        return { x / len, y / len, z / len };
    }

    static float dot (const Vector3& a, const Vector3& b) noexcept { return a.x * b.x + a.y * b.y + a.z * b.z; }

    /** The angle in radians; rounding that pushes the dot product past ±1 is clamped away. */
    static float angleBetween (const Vector3& a, const Vector3& b) noexcept
    {
        return std::acos (std::clamp (dot (a.normalised(), b.normalised()), -1.0f, 1.0f));
    }

    bool operator== (const Vector3&) const = default;
};
