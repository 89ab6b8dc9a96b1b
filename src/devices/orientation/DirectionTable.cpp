/*
 * Fills two fixed tables of unit vectors once, then answers look-ups by comparing a matrix's first
 * column with the entries in index order.
 */
#include "devices/orientation/DirectionTable.h"

#include <cmath>

DirectionTable::DirectionTable() noexcept
    : facing { { { 1.0f, 0.0f, 0.0f },
                 { -1.0f, 0.0f, 0.0f },
                 { 0.0f, 1.0f, 0.0f },
                 { 0.0f, -1.0f, 0.0f },
                 { 0.0f, 0.0f, 1.0f },
                 { 0.0f, 0.0f, -1.0f } } }
{
    constexpr float step = 0.78539816f; // 45°

    // Polar angles of 45°, 90° and 135° are measured from straight up, with eight azimuths each:
    // elevation 2 with azimuth 2 lands at index 10 and points left.
    for (int elevation = 1; elevation <= 3; ++elevation)
        for (int azimuth = 0; azimuth < 8; ++azimuth)
            segments[(size_t) ((elevation - 1) * 8 + azimuth)] =
                directionFromAngles ((float) elevation * step, (float) azimuth * step);

    segments[24] = { 0.0f, 0.0f, 1.0f };
    segments[25] = { 0.0f, 0.0f, -1.0f };
}

Vector3 DirectionTable::directionFromAngles (float polar, float azimuth) noexcept
{
    return { std::cos (azimuth) * std::sin (polar), std::sin (azimuth) * std::sin (polar), std::cos (polar) };
}

int DirectionTable::findFaceDirection (const RotationMatrix& m, float toleranceDegrees) const noexcept
{
    return findFirstWithin (facing, m.getFirstColumn(), toleranceDegrees);
}

// Neighbours on the raised and lowered rings are only about 31° apart, so at a tolerance of 20°
// their cones overlap and the lower index wins.
int DirectionTable::findPointingSegment (const RotationMatrix& m, float toleranceDegrees) const noexcept
{
    return findFirstWithin (segments, m.getFirstColumn(), toleranceDegrees);
}
