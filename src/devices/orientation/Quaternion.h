#pragma once

#include "devices/orientation/EulerAngles.h"

/** A rotation as a unit quaternion, scalar part first. */
struct Quaternion
{
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;

    Quaternion() = default;

    /** Stores the four values scaled to unit length. */
    Quaternion (float w, float x, float y, float z) noexcept;

    /** Scales the components to unit length; an all-zero quaternion becomes the identity. */
    void normalise() noexcept;
};

/**
    Roll, pitch and yaw in degrees of the quaternion given with its scalar part
    LAST, the order in which the gloves send it.
*/
EulerAngles quaternionToEulerDegrees (float x, float y, float z, float w) noexcept;
