#pragma once

/**
    Cuts a range of values into equal segments, with a hysteresis band so that
    a value wavering on a border does not flip between two segments.
*/
class RangeQuantiser
{
public:
    RangeQuantiser (float min, float max, int segmentCount, float hysteresisFraction) noexcept;

    /** The segment of the value, ignoring the current one. */
    int getRawSegment (float x) const noexcept;

    /** True when the value lies beyond the current segment's band. */
    bool isOutsideCurrentSegment (float x) const noexcept;

    /** The current segment, moved only when the value leaves its band. */
    int getSegment (float x) noexcept;

    int getCurrentSegment() const noexcept { return currentSegment; }

private:
    float clampToRange (float x) const noexcept;

    float min, max;
    float segmentSize;
    int segmentCount;
    float hysteresis;
    int currentSegment = -1;
};
