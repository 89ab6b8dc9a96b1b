/*
 * Builds rotation matrices from quaternions, Euler angles or an axis with an angle, combines them,
 * applies them to vectors and reads Euler angles back. Vectors are columns on the right, so in
 * multiply (a, b) the rotation b acts first. The Euler and axis-angle builders agree on the sense
 * of a turn, while fromQuaternion gives the transpose of theirs, so mixing the two kinds needs
 * transposed().
 */
#include "devices/orientation/RotationMatrix.h"

#include <algorithm>
#include <cmath>

RotationMatrix::RotationMatrix (float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
                                float a22) noexcept
    : m00 (a00), m01 (a01), m02 (a02), m10 (a10), m11 (a11), m12 (a12), m20 (a20), m21 (a21), m22 (a22)
{
}

// The diagonal form 2w² - 1 + 2x² holds only for a quaternion of unit length, and nothing is
// scaled here. A quarter turn about z (w = z = 0.7071) gives ww = 0, m01 = 1 and m10 = -1, whereas
// fromEulerAngles with a yaw of 90° gives m10 = +1.
RotationMatrix RotationMatrix::fromQuaternion (const Quaternion& q) noexcept
{
    const auto w = q.w, x = q.x, y = q.y, z = q.z;
    const auto ww = 2.0f * w * w - 1.0f;

    // clang-format off
    return { ww + 2.0f * x * x,      2.0f * (x * y + w * z), 2.0f * (x * z - w * y),
             2.0f * (x * y - w * z), ww + 2.0f * y * y,      2.0f * (y * z + w * x),
             2.0f * (x * z + w * y), 2.0f * (y * z - w * x), ww + 2.0f * z * z };
    // clang-format on
}

RotationMatrix RotationMatrix::fromEulerAngles (float roll, float pitch, float yaw) noexcept
{
    const auto cr = std::cos (roll), sr = std::sin (roll);
    const auto cp = std::cos (pitch), sp = std::sin (pitch);
    const auto cy = std::cos (yaw), sy = std::sin (yaw);

    // clang-format off
    return { cp * cy, sp * cy * sr - cr * sy, sr * sy + sp * cy * cr,
             sy * cp, cr * cy + sp * sy * sr, sp * sy * cr - sr * cy,
             -sp,     sr * cp,                cr * cp };
    // clang-format on
}

// An axis whose length is not 1 gives a matrix that also scales or skews; the zero axis leaves
// just cos (angle) on the diagonal.
RotationMatrix RotationMatrix::fromAxisAngle (const std::array<float, 3>& axis, float angleDegrees) noexcept
{
    const auto angle = angleDegrees * 0.017453292f;
    const auto c = std::cos (angle), s = std::sin (angle), t = 1.0f - c;
    const auto x = axis[0], y = axis[1], z = axis[2];

    // clang-format off
    return { x * x * t + c,     y * x * t - s * z, z * x * t + s * y,
             y * x * t + s * z, y * y * t + c,     z * y * t - s * x,
             z * x * t - s * y, z * y * t + s * x, z * z * t + c };
    // clang-format on
}

RotationMatrix RotationMatrix::multiply (const RotationMatrix& a, const RotationMatrix& b) noexcept
{
    return { a.m00 * b.m00 + a.m01 * b.m10 + a.m02 * b.m20, a.m00 * b.m01 + a.m01 * b.m11 + a.m02 * b.m21,
             a.m00 * b.m02 + a.m01 * b.m12 + a.m02 * b.m22, a.m10 * b.m00 + a.m11 * b.m10 + a.m12 * b.m20,
             a.m10 * b.m01 + a.m11 * b.m11 + a.m12 * b.m21, a.m10 * b.m02 + a.m11 * b.m12 + a.m12 * b.m22,
             a.m20 * b.m00 + a.m21 * b.m10 + a.m22 * b.m20, a.m20 * b.m01 + a.m21 * b.m11 + a.m22 * b.m21,
             a.m20 * b.m02 + a.m21 * b.m12 + a.m22 * b.m22 };
}

std::array<float, 3> RotationMatrix::transformVector (std::span<const float> v) const noexcept
{
    const auto r = transform ({ v.size() > 0 ? v[0] : 0.0f, v.size() > 1 ? v[1] : 0.0f, v.size() > 2 ? v[2] : 0.0f });
    return { r.x, r.y, r.z };
}

Vector3 RotationMatrix::transform (const Vector3& v) const noexcept
{
    return { m00 * v.x + m01 * v.y + m02 * v.z, m10 * v.x + m11 * v.y + m12 * v.z, m20 * v.x + m21 * v.y + m22 * v.z };
}

RotationMatrix RotationMatrix::transposed() const noexcept
{
    // clang-format off
    return { m00, m10, m20,
             m01, m11, m21,
             m02, m12, m22 };
    // clang-format on
}

// The pitch is read from m20 = -sin (pitch). In both atan2 calls the common factor cos (pitch)
// cancels while it is positive. Near ±90° it vanishes, and roll and yaw then rest on rounding
// remainders.
EulerAngles RotationMatrix::toEulerAngles() const noexcept
{
    // asin of the clamped value rather than atan (m20 / sqrt (1 - m20²)): the same angle, without NaN when
    // rounding leaves |m20| a hair above 1.
    return { std::atan2 (m21, m22), -std::asin (std::clamp (m20, -1.0f, 1.0f)), std::atan2 (m10, m00) };
}
