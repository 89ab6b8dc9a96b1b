/*
 * Two separate paths feed the listeners. Gyroscope rates pass through three hit detectors, whose
 * peaks become gesture strengths; matrices are matched against the direction table, and only a
 * change of match is reported. Both paths call the listeners under one lock, which adding and
 * removing also take.
 */
#include "devices/orientation/OrientationProcessor.h"

#include <cmath>

OrientationProcessor::OrientationProcessor (float drumThreshold, float flickThreshold, float slapThreshold) noexcept
    : drumDetector (drumThreshold, holdOff),
      flickDetector (flickThreshold, holdOff),
      slapDetector (slapThreshold, holdOff)
{
}

void OrientationProcessor::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (lock);
    listeners.add (listener);
}

void OrientationProcessor::removeListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    // Waits for a callback running on another thread, so that the listener is not called again
    // once this returns.
    const juce::ScopedLock sl (lock);
    listeners.remove (listener);
}

// Equals 1 - exp (-0.003 · peak): 0 stays 0, 200 gives 0.451, and larger peaks level off towards
// 1.
float OrientationProcessor::strengthOfPeak (float peak) noexcept
{
    return 1.0f - 1.0f / std::exp (peak / 2000.0f * 6.0f);
}

void OrientationProcessor::reportGesture (Gesture type, float peak)
{
    const auto strength = strengthOfPeak (peak);
    const juce::ScopedLock sl (lock);
    listeners.call ([&] (Listener& l) { l.gestureDetected (type, strength); });
}

namespace
{
bool isFinite (const Vector3& v) noexcept { return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.z); }
} // namespace

void OrientationProcessor::processGyroscope (const Vector3& rate, const Vector3& accelerometer,
                                             const Vector3& magnetometer)
{
    // A NaN fails the detectors' comparisons, so it would count as a fall back and end a running
    // hit.
    if (! isFinite (rate) || ! isFinite (accelerometer) || ! isFinite (magnetometer))
        return;

    // Stored before the hand mode is checked, so the last sample stays current even with gestures
    // switched off.
    lastInertialSample = { rate, accelerometer, magnetometer };
    const auto mode = handMode.load (std::memory_order_relaxed);

    if (mode != 0 && mode != 1)
        return;

    // The right hand mirrors the left: flicks and drum hits turn the other way about their axes.
    const bool left = mode == 0;

    // A result of 0 means no hit. The three detectors run independently, so one sample can report
    // several gestures.
    if (const auto peak = flickDetector.processSample (left ? rate.x : -rate.x); peak != 0.0f)
        reportGesture (wristFlick, peak);

    if (const auto peak = drumDetector.processSample (left ? -rate.z : rate.z); peak != 0.0f)
        reportGesture (drumHit, peak);

    if (const auto peak = slapDetector.processSample (rate.y); peak != 0.0f)
        reportGesture (slap, peak);
}

void OrientationProcessor::processOrientation (const RotationMatrix& m)
{
    for (const auto value : { m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22 })
        if (! std::isfinite (value))
            return;

    // The plain load spares a write on each matrix; the exchange clears the request, so that it
    // acts once.
    if (directionsForgotten.load (std::memory_order_relaxed) && directionsForgotten.exchange (false))
    {
        currentFacing = DirectionTable::noFacingDirection;
        currentSegment = DirectionTable::noSegment;
    }

    const auto facing = directions.findFaceDirection (m, facingToleranceDegrees);

    // Between directions the last one is kept, so leaving it and coming back reports nothing.
    if (facing != DirectionTable::noFacingDirection && facing != currentFacing)
    {
        currentFacing = facing;
        const juce::ScopedLock sl (lock);
        listeners.call ([facing] (Listener& l) { l.facingDirectionChanged (facing); });
    }

    const auto segment = directions.findPointingSegment (m, segmentToleranceDegrees);

    if (segment != DirectionTable::noSegment && segment != currentSegment)
    {
        currentSegment = segment;
        const juce::ScopedLock sl (lock);
        listeners.call ([segment] (Listener& l) { l.pointingSegmentChanged (segment); });
    }
}
