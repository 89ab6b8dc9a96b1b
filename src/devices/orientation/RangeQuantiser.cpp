/*
 * Maps a value to one of several equal segments of a range, with hysteresis so that a value
 * wavering at a border does not flip between two segments.
 */
#include "devices/orientation/RangeQuantiser.h"

#include <algorithm>

RangeQuantiser::RangeQuantiser (float minToUse, float maxToUse, int numSegments, float hysteresisFraction) noexcept
    : min (minToUse), max (maxToUse), segmentCount (std::max (1, numSegments))
{
    segmentSize = (max - min) / (float) segmentCount;
    hysteresis = segmentSize * hysteresisFraction;
}

float RangeQuantiser::clampToRange (float x) const noexcept
{
    return std::clamp (x, std::min (min, max), std::max (min, max));
}

int RangeQuantiser::getRawSegment (float x) const noexcept
{
    // A range of zero width would divide by zero below.
    if (segmentSize == 0.0f)
        return 0;

    // A value at max divides to segmentCount, one past the last index, and is clamped back.
    const auto s = (int) ((clampToRange (x) - min) / segmentSize);
    return std::clamp (s, 0, segmentCount - 1);
}

// For 0 to 100 in 4 segments with a fraction of 0.1, segment 1 covers 25 to 50 but is held from
// 22.5 to 52.5.
bool RangeQuantiser::isOutsideCurrentSegment (float x) const noexcept
{
    const auto v = clampToRange (x);
    const auto start = (float) currentSegment * segmentSize + min;
    return v < start - hysteresis || v > start + segmentSize + hysteresis;
}

int RangeQuantiser::getSegment (float x) noexcept
{
    if (currentSegment == -1 || isOutsideCurrentSegment (x))
        currentSegment = getRawSegment (x);

    return currentSegment;
}
