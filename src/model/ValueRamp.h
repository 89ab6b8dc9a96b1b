#pragma once

#include "model/IntervalTimer.h"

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

    /** Called on the device thread with each new value. */
    std::function<void (float)> onValue;

    bool tick() override;

    int getNumSteps() const noexcept { return numSteps; }
    int getStepsRemaining() const noexcept { return stepsRemaining; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return targetValue; }

private:
    float currentValue;
    float targetValue;
    int stepsRemaining = 0;
    float stepSize = 0.0f;
    int numSteps;
};
