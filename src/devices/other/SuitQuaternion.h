#pragma once

#include "devices/other/HalfFloat.h"

#include <array>

/** A position of the suit's segments in the streaming software's units. */
struct SuitVector
{
    float x = 0.0f, y = 0.0f, z = 0.0f;

    SuitVector operator- (const SuitVector& other) const noexcept { return { x - other.x, y - other.y, z - other.z }; }
};

/**
    A rotation of a suit segment as sent, scalar part last, used without
    normalising: the suit's orientations and the products and Euler angles
    the device takes from them.
*/
struct SuitQuaternion
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;

    static SuitQuaternion fromHalves (const HalfQuaternion& q) noexcept
    {
        return { q.x.toFloat(), q.y.toFloat(), q.z.toFloat(), q.w.toFloat() };
    }

    SuitQuaternion operator* (const SuitQuaternion& b) const noexcept;
    SuitQuaternion conjugate() const noexcept;

    /** The x, y, z of q · (v, 0) · conjugate(q). */
    SuitVector rotate (const SuitVector& v) const noexcept;

    /**
        Degrees about x, y and z (in that order). The singular branches are
        taken only where x·y + z·w is exactly ±0.5.
    */
    std::array<float, 3> toEulerDegrees() const noexcept;
};
