/*
 * Turns an input value into an output value by clamping it to the input range, then following a
 * straight line or an exponential curve. The setters keep the two range lengths and their ratio in
 * step with the four end points, so that the linear path needs no division. map() chooses the
 * curve and hands the clamped value to mapLinear() or mapWarped(). An end point changed without
 * updateRanges() would leave those two computing with old lengths.
 */
#include "model/ValueMapper.h"

#include <cmath>

ValueMapper::ValueMapper() noexcept { updateRanges(); }

ValueMapper::ValueMapper (const ValueMapper& other) noexcept { *this = other; }

ValueMapper& ValueMapper::operator= (const ValueMapper& other) noexcept
{
    inputMin.exchange (other.getInputMin());
    inputMax.exchange (other.getInputMax());
    outputMin.exchange (other.getOutputMin());
    outputMax.exchange (other.getOutputMax());
    // Copied as the exponent already in use: going through setWarpFactor() would multiply it by 3
    // a second time.
    warpFactor.exchange (other.getWarpFactor());
    updateRanges();
    return *this;
}

void ValueMapper::setInputMin (float value) noexcept
{
    inputMin.exchange (value);
    updateRanges();
}

void ValueMapper::setInputMax (float value) noexcept
{
    inputMax.exchange (value);
    updateRanges();
}

void ValueMapper::setOutputMin (float value) noexcept
{
    outputMin.exchange (value);
    updateRanges();
}

void ValueMapper::setOutputMax (float value) noexcept
{
    outputMax.exchange (value);
    updateRanges();
}

void ValueMapper::setWarpFactor (float storedWarp) noexcept { warpFactor.exchange (3.0f * storedWarp); }

void ValueMapper::updateRanges() noexcept
{
    const auto in = std::abs (getInputMax() - getInputMin());
    const auto out = std::abs (getOutputMax() - getOutputMin());
    inputRange.exchange (in);
    outputRange.exchange (out);
    // Equal input ends would divide by zero, so the ratio falls back to 1.
    scale.exchange (in != 0.0f ? out / in : 1.0f); // a NaN range divides too
}

float ValueMapper::map (float x) const noexcept
{
    const auto inMin = getInputMin();
    const auto inMax = getInputMax();

    // An empty or reversed input range, or a NaN end, gives a constant.
    if (! (inMax > inMin))
        return getOutputMin();

    const auto clamped = x < inMin ? inMin : (x > inMax ? inMax : x);

    // Read once, so that an edit meanwhile cannot split the choice of curve from the curve used.
    const auto warp = getWarpFactor();

    if (std::abs ((double) warp) < linearWarpLimit)
        return mapLinear (clamped);

    return mapWarped (clamped, warp);
}

float ValueMapper::mapLinear (float x) const noexcept
{
    const auto outMin = getOutputMin();
    const auto outMax = getOutputMax();

    if (outMax > outMin)
        return outMin + (x - getInputMin()) * getScale();

    // Output 100 to 0 over input 0 to 10 has a scale of 10, so x = 3 gives 0 + (10 - 3) * 10 = 70.
    return outMax + (getInputMax() - x) * getScale();
}

float ValueMapper::mapWarped (float x, float warp) const noexcept
{
    const auto outMin = getOutputMin();
    const auto outMax = getOutputMax();
    const auto rising = outMax > outMin;

    // A falling output measures from the top of the input, so the curve mirrors.
    const auto t = rising ? x - getInputMin() : getInputMax() - x;

    // Single-precision exponentials, their quotient in double precision: the
    // curve's end points come out exact.
    const auto a = (double) std::exp (t / getInputRange() * warp) - 1.0;
    const auto b = (double) std::exp (warp) - 1.0;
    const auto r = (float) (a / b);

    // With input 0 to 1, output 0 to 100 and warp 3, x = 0.5 gives r = 3.48 / 19.09, hence about
    // 18.2.
    return r * getOutputRange() + (rising ? outMin : outMax);
}
