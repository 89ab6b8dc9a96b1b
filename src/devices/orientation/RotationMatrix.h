#pragma once

#include "devices/orientation/EulerAngles.h"
#include "devices/orientation/Quaternion.h"
#include "devices/orientation/Vector3.h"

#include <array>
#include <span>

/** A 3 × 3 rotation matrix in single precision, row-major: mRC is row R, column C. */
struct RotationMatrix
{
    float m00 = 1.0f, m01 = 0.0f, m02 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m12 = 0.0f;
    float m20 = 0.0f, m21 = 0.0f, m22 = 1.0f;

    /** The identity. */
    RotationMatrix() = default;

    /** The nine values in row-major order. */
    RotationMatrix (float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
                    float m22) noexcept;

    /**
        The TRANSPOSE of the usual rotation matrix of q: the devices that report
        quaternions expect this form.
    */
    static RotationMatrix fromQuaternion (const Quaternion& q) noexcept;

    /** Rz(yaw) · Ry(pitch) · Rx(roll), angles in radians. */
    static RotationMatrix fromEulerAngles (float roll, float pitch, float yaw) noexcept;

    /** A rotation about the axis (taken as it is, not normalised) by an angle in degrees. */
    static RotationMatrix fromAxisAngle (const std::array<float, 3>& axis, float angleDegrees) noexcept;

    /** a × b, with a on the left. */
    static RotationMatrix multiply (const RotationMatrix& a, const RotationMatrix& b) noexcept;
    RotationMatrix operator* (const RotationMatrix& other) const noexcept { return multiply (*this, other); }

    /** This matrix × v for up to three values; missing components read as 0. */
    std::array<float, 3> transformVector (std::span<const float> v) const noexcept;
    Vector3 transform (const Vector3& v) const noexcept;

    RotationMatrix transposed() const noexcept;

    /** Roll, pitch and yaw in radians; the inverse of fromEulerAngles for pitch inside (-90°, 90°). */
    EulerAngles toEulerAngles() const noexcept;

    /** The first column: where the sensor's forward axis points. */
    Vector3 getFirstColumn() const noexcept { return { m00, m10, m20 }; }
};
