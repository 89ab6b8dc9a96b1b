#pragma once

#include "core/IntervalTimer.h"

#include <functional>

/**
    Moves a value from a start to a target in 10 ms steps on the device thread;
    the last step lands exactly on the target.
*/
class ValueRamp : public IntervalTimer
{
public:
    static constexpr int stepMs = 10;

    ValueRamp (float startValue, float targetValue, int durationMs) noexcept;

    /**
        Sets the ramp up anew, unfinished, as the constructor does, so that one
        ramp object can be reused on the device thread without allocating.
        Only while no timer list holds it.
    */
    void restart (float startValue, float targetValue, int durationMs) noexcept;

    /** Called on the device thread with each new value. */
    std::function<void (float)> onValue;

    bool tick() override;

    int getNumSteps() const noexcept { return numSteps; }
    int getStepsRemaining() const noexcept { return stepsRemaining; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return targetValue; }

private:
    float currentValue = 0.0f;
    float targetValue = 0.0f;
    int stepsRemaining = 0;
    float stepSize = 0.0f;
    int numSteps = 1;
};
