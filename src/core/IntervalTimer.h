#pragma once

#include <juce_core/juce_core.h>

class Clock;

/**
    Base of the periodic items that the device thread polls on every pass of
    its loop (ramps, event sequences). Everything here runs on the device thread.
*/
class IntervalTimer
{
public:
    explicit IntervalTimer (int intervalMilliseconds) noexcept : intervalMs (intervalMilliseconds) {}
    virtual ~IntervalTimer() = default;

    /** One step; returns true when the item has finished. */
    virtual bool tick() = 0;

    /** The poll: ticks when an interval has passed since the last tick, by the clock the device thread runs on. */
    void update (const Clock& clock);

    /** Finishes the item at once; it is not ticked again, and the device thread lets go of it after its pass. */
    void stop();

    /** How long until update() would tick, from the given counter: 0 when due, or before the first poll. */
    juce::uint32 getMillisecondsUntilDue (juce::uint32 now) const noexcept;

    bool isFinished() const noexcept { return finished; }
    int getInterval() const noexcept { return intervalMs; }

protected:
    bool finished = false;
    int intervalMs;
    juce::uint32 lastTime = 0;
    bool started = false;
};
