/*
 * Follows a signal sample by sample through three states: idle, armed while a hit lasts, and held
 * off after it. The samples of a hit are buffered, and their extreme is returned only once the
 * signal falls back to a release level that moves with the hit.
 */
#include "devices/orientation/HitDetector.h"

#include <algorithm>
#include <cmath>

namespace
{
// The release level trails the hit's extreme by this much, so that a hit ends
// once the rate has clearly fallen back rather than at the first dip.
constexpr float releaseMargin = 200.0f;
} // namespace

HitDetector::HitDetector (float thresholdToUse, float holdOffToUse) noexcept { reset (thresholdToUse, holdOffToUse); }

void HitDetector::reset (float thresholdToUse, float holdOffToUse) noexcept
{
    threshold = thresholdToUse;
    releaseLevel = thresholdToUse;
    holdOff = holdOffToUse;
    writeIndex = 0;
    armed = false;
    holdOffCount = 0;
    peakBuffer.fill (0.0f);
}

// A hold-off of 128 gives 2.56, rounded to 3 samples.
int HitDetector::getHoldOffSamples() const noexcept { return (int) std::lround (holdOff * 0.02f); }

float HitDetector::processSample (float x) noexcept
{
    if (holdOffCount > 0)
        --holdOffCount;

    const bool rising = threshold > 0.0f;
    bool beyond;

    if (!armed)
    {
        beyond = rising ? x > threshold : x < threshold;
    }
    else if (rising)
    {
        // With a threshold of 400, the samples 450, 900, 650 arm the detector, lift the level to
        // 700 and then end the hit with strength 900.
        if (x > releaseLevel + releaseMargin)
            releaseLevel = x - releaseMargin;

        beyond = x > releaseLevel;
    }
    else
    {
        if (x < releaseLevel - releaseMargin)
            releaseLevel = x + releaseMargin;

        beyond = x < releaseLevel;
    }

    if (beyond)
    {
        if (holdOffCount == 0)
        {
            armed = true;
            // The 8-bit index wraps after 255, so a hit longer than the buffer overwrites its
            // oldest samples.
            peakBuffer[writeIndex++] = x;
        }
        else
        {
            // A sample beyond the threshold during the hold-off restarts it, so a long rebound
            // cannot arm the detector.
            holdOffCount = getHoldOffSamples();
        }

        return 0.0f;
    }

    if (!armed)
        return 0.0f;

    const auto peak = rising ? *std::max_element (peakBuffer.begin(), peakBuffer.end())
                             : *std::min_element (peakBuffer.begin(), peakBuffer.end());
    releaseLevel = threshold;
    armed = false;
    // Zeros left in the buffer cannot win the next search, as buffered samples lie strictly beyond
    // zero on the threshold's side.
    peakBuffer.fill (0.0f);
    holdOffCount = getHoldOffSamples();
    return std::abs (peak);
}
