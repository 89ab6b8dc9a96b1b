#pragma once

#include <array>
#include <cstdint>

/**
    Finds hits in one axis of gyroscope rates: a run of samples beyond a
    threshold, whose strength is its most extreme sample. After a hit, a short
    hold-off keeps the rebound from counting as a new one.
*/
class HitDetector
{
public:
    /** A positive threshold looks for rises above it; zero or a negative one for falls below it. */
    HitDetector (float threshold, float holdOff) noexcept;

    void reset (float threshold, float holdOff) noexcept;

    /** Returns the strength of a hit that ends with this sample, or 0. */
    float processSample (float x) noexcept;

    bool isArmed() const noexcept { return armed; }

private:
    int getHoldOffSamples() const noexcept;

    std::array<float, 256> peakBuffer {};
    std::uint8_t writeIndex = 0;
    float threshold = 0.0f;
    float releaseLevel = 0.0f;
    bool armed = false;
    int holdOffCount = 0;
    float holdOff = 0.0f;
};
