#pragma once

#include "model/TFilterBase.h"

#include <vector>

/** Running mean over the last inputs: a window of values, their sum and a scale applied to it. */
class MovingAverage : public TFilterBase
{
public:
    /** A zeroed window of the given length (at least 1), scaled by 1 / length: the mean, missing inputs counting as 0.
     */
    explicit MovingAverage (int windowLength);

    double filter (double input) override;

    int getLength() const noexcept { return length; }
    double getScale() const noexcept { return scale; }

private:
    double sum = 0.0;
    double scale;
    int writeIndex = 0;
    int length;
    std::vector<double> window;
};
