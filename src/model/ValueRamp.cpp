/*
 * Walks a value to a target: restart() fixes the number of steps and their size, then each tick()
 * adds one step, passes the result to onValue and returns true once none is left.
 */
#include "model/ValueRamp.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool approximatelyEqual (float a, float b) noexcept
{
    // Infinity minus infinity is NaN, so values that are not finite are compared directly.
    if (! (std::isfinite (a) && std::isfinite (b)))
        return a == b;

    const auto difference = std::abs (a - b);
    return difference <= std::numeric_limits<float>::min() ||
           difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
}
} // namespace

ValueRamp::ValueRamp (float startValue, float target, int durationMs) noexcept : IntervalTimer (stepMs)
{
    restart (startValue, target, durationMs);
}

void ValueRamp::restart (float startValue, float target, int durationMs) noexcept
{
    finished = false;
    started = false; // the first step is one interval from the next poll
    currentValue = startValue;
    targetValue = startValue;
    stepsRemaining = 0;
    stepSize = 0.0f;
    // The division is cut to whole steps: 255 ms gives 25, and 5 ms gives 0, raised to 1 so that
    // stepSize never divides by zero.
    numSteps = std::max (1, (int) ((float) durationMs / (float) stepMs));

    if (approximatelyEqual (target, startValue))
        return;

    targetValue = target;
    stepsRemaining = numSteps;
    stepSize = (target - startValue) / (float) numSteps;
}

bool ValueRamp::tick()
{
    // When start and target are nearly equal there are no steps, yet the first tick still reports
    // the value once.
    auto value = targetValue;

    if (stepsRemaining > 0)
    {
        --stepsRemaining;
        currentValue = stepsRemaining > 0 ? currentValue + stepSize : targetValue;
        value = currentValue;
    }

    if (onValue)
        onValue (value);

    return stepsRemaining <= 0;
}
