#pragma once

#include "devices/orientation/DirectionTable.h"
#include "devices/orientation/HitDetector.h"
#include "devices/orientation/RotationMatrix.h"

#include <juce_core/juce_core.h>

#include <atomic>

/**
    One inertial sample of a hand-worn sensor in the glove frame (+x forwards,
    +y left, +z up): gyroscope rates in degrees per second, accelerometer in g,
    magnetometer in arbitrary units (zero where the sensor reports none).
*/
struct InertialSample
{
    Vector3 gyroscope, accelerometer, magnetometer;

    bool operator== (const InertialSample&) const = default;
};

/**
    Turns a hand-worn sensor's orientation and gyroscope samples into events:
    the direction the hand faces, the segment it points into, and three motion
    gestures (wrist flick, slap, drum hit) with a strength between 0 and 1.

    Samples arrive on the device's receive thread; listeners are called back
    synchronously on that thread. Orientation and gyroscope samples touch
    separate state, so each kind may come from its own thread, one at a time.
    Nothing here allocates.
*/
class OrientationProcessor
{
public:
    enum Gesture
    {
        wristFlick = 0,
        slap = 1,
        drumHit = 2
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void facingDirectionChanged (int direction) = 0;
        virtual void pointingSegmentChanged (int segment) = 0;
        virtual void gestureDetected (int type, float strength) = 0;
    };

    /** Thresholds are gyroscope rates in degrees per second (the glove uses 50, 400, 50). */
    OrientationProcessor (float drumThreshold, float flickThreshold, float slapThreshold) noexcept;

    /** Null is ignored, and so is a listener already added. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** 0 left hand, 1 right hand; any other value switches gesture detection off. */
    void setHandMode (int mode) noexcept { handMode.store (mode, std::memory_order_relaxed); }
    int getHandMode() const noexcept { return handMode.load (std::memory_order_relaxed); }

    /** A matrix with an element that is not finite is ignored. */
    void processOrientation (const RotationMatrix& m);

    /**
        One inertial sample (the nine numbers of InertialSample): the gestures
        are detected from its gyroscope rates. A sample with a value that is
        not finite is ignored whole.
    */
    void processGyroscope (const Vector3& gyroscope, const Vector3& accelerometer, const Vector3& magnetometer);

    /** Rates about x, y, z of the glove frame (+x forwards, +y left, +z up), with no other readings. */
    void processGyroscope (const Vector3& rate) { processGyroscope (rate, {}, {}); }

    /** The last sample taken in; read it on the thread that feeds the processor (a listener, say). */
    const InertialSample& getLastInertialSample() const noexcept { return lastInertialSample; }

    int getCurrentFacing() const noexcept { return currentFacing; }
    int getCurrentSegment() const noexcept { return currentSegment; }

    /** The next orientation reports its facing direction and segment whatever they were. Any thread. */
    void forgetReportedDirections() noexcept { directionsForgotten.store (true, std::memory_order_relaxed); }

    /** Maps a hit's peak rate onto 0..1: 0.139 for 50, 0.699 for 400, 0.950 for 1000. */
    static float strengthOfPeak (float peak) noexcept;

private:
    void reportGesture (Gesture type, float peak);

    static constexpr float facingToleranceDegrees = 40.0f;
    static constexpr float segmentToleranceDegrees = 20.0f;
    static constexpr float holdOff = 128.0f;

    InertialSample lastInertialSample;
    int currentFacing = DirectionTable::noFacingDirection;
    int currentSegment = DirectionTable::noSegment;
    HitDetector drumDetector, flickDetector, slapDetector;
    juce::CriticalSection lock;
    juce::ListenerList<Listener> listeners;
    DirectionTable directions;
    std::atomic<int> handMode { 0 };
    std::atomic<bool> directionsForgotten { false };

    JUCE_DECLARE_NON_COPYABLE (OrientationProcessor)
};
