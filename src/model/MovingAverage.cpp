/*
 * Keeps the sum current by swapping the oldest input for the newest, so a step costs the same at
 * any length.
 */
#include "model/MovingAverage.h"

#include <algorithm>

MovingAverage::MovingAverage (int windowLength) : length (std::max (1, windowLength)), window ((size_t) length, 0.0)
{
    scale = 1.0 / length;
}

double MovingAverage::filter (double input)
{
    sum = sum - window[(size_t) writeIndex] + input;
    window[(size_t) writeIndex] = input;

    if (++writeIndex == length)
        writeIndex = 0;

    return scale * sum;
}
