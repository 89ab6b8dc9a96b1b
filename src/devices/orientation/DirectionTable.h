#pragma once

#include "devices/orientation/RotationMatrix.h"
#include "devices/orientation/Vector3.h"

#include <array>

/**
    The unit directions a hand can face or point into: six facing directions
    (forwards, backwards, left, right, up, down) and twenty-six pointing
    segments (eight compass points raised 45°, level and lowered 45°, then
    straight up and straight down).
*/
class DirectionTable
{
public:
    static constexpr int numFacingDirections = 6;
    static constexpr int numSegments = 26;
    static constexpr int noFacingDirection = numFacingDirections;
    static constexpr int noSegment = numSegments;

    DirectionTable() noexcept;

    /** The first facing direction within the tolerance of the matrix's forward axis, or noFacingDirection. */
    int findFaceDirection (const RotationMatrix& m, float toleranceDegrees) const noexcept;

    /** The first pointing segment within the tolerance of the matrix's forward axis, or noSegment. */
    int findPointingSegment (const RotationMatrix& m, float toleranceDegrees) const noexcept;

    /** (cos azimuth · sin polar, sin azimuth · sin polar, cos polar), angles in radians. */
    static Vector3 directionFromAngles (float polar, float azimuth) noexcept;

    const Vector3& getFacingDirection (int index) const noexcept { return facing[(size_t) index]; }
    const Vector3& getSegmentDirection (int index) const noexcept { return segments[(size_t) index]; }

private:
    template <size_t N>
    static int findFirstWithin (const std::array<Vector3, N>& directions, const Vector3& v,
                                float toleranceDegrees) noexcept
    {
        const auto tolerance = toleranceDegrees * 0.017453292f;

        for (size_t i = 0; i < N; ++i)
            if (Vector3::angleBetween (v, directions[i]) < tolerance)
                return (int) i;

        return (int) N;
    }

    std::array<Vector3, numFacingDirections> facing;
    std::array<Vector3, numSegments> segments;
};
