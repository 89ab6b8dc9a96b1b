/*
 * Keeps one set of mapping values in atomics and rewrites it whole on every edit. Each setter
 * copies the current set with getRanges, changes one value and hands the copy to publish, which
 * recomputes the derived values and stores everything under a sequence count. Because that is a
 * read, a change and a write, two setters running at once could lose an edit. Mapping takes one
 * such copy and works on it alone.
 */
#include "core/ValueMapper.h"

#include <cmath>

ValueMapper::ValueMapper() noexcept { publish ({}); }

// The copied warp factor is already tripled, so it goes straight to publish; passing it through
// setWarpFactor would triple it again.
ValueMapper::ValueMapper (const ValueMapper& other) noexcept { publish (other.getRanges()); }

ValueMapper& ValueMapper::operator= (const ValueMapper& other) noexcept
{
    if (this != &other)
        publish (other.getRanges());

    return *this;
}

ValueMapper::Ranges ValueMapper::readFields() const noexcept
{
    auto field = [this] (int i) { return fields[(size_t) i].load (std::memory_order_relaxed); };
    return { field (0), field (1), field (2), field (3), field (4), field (5), field (6), field (7) };
}

ValueMapper::Ranges ValueMapper::getRanges() const noexcept
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            const auto ranges = readFields();
            // Keeps the field loads ahead of the second look at the count; otherwise a changed set
            // could pass as unchanged.
            std::atomic_thread_fence (std::memory_order_acquire);

            if (sequence.load (std::memory_order_relaxed) == before)
                return ranges;
        }
    }
}

void ValueMapper::publish (Ranges r) noexcept
{
    r.inputRange = std::abs (r.inputMax - r.inputMin);
    r.outputRange = std::abs (r.outputMax - r.outputMin);
    r.scale = r.inputRange != 0.0f ? r.outputRange / r.inputRange : 1.0f; // a NaN range divides too

    const float values[numFields] { r.inputMin,   r.inputMax,   r.outputMin,   r.outputMax,
                                    r.warpFactor, r.inputRange, r.outputRange, r.scale };

    const auto start = sequence.load (std::memory_order_relaxed);
    sequence.store (start + 1, std::memory_order_relaxed);
    // Makes the odd count visible to a reader that sees any of the new field values, so its second
    // look at the count fails and it reads again.
    std::atomic_thread_fence (std::memory_order_release);

    for (int i = 0; i < numFields; ++i)
        fields[(size_t) i].store (values[i], std::memory_order_relaxed);

    sequence.store (start + 2, std::memory_order_release);
}

void ValueMapper::setInputMin (float value) noexcept
{
    auto r = getRanges();
    r.inputMin = value;
    publish (r);
}

void ValueMapper::setInputMax (float value) noexcept
{
    auto r = getRanges();
    r.inputMax = value;
    publish (r);
}

void ValueMapper::setOutputMin (float value) noexcept
{
    auto r = getRanges();
    r.outputMin = value;
    publish (r);
}

void ValueMapper::setOutputMax (float value) noexcept
{
    auto r = getRanges();
    r.outputMax = value;
    publish (r);
}

void ValueMapper::setWarpFactor (float storedWarp) noexcept
{
    auto r = getRanges();
    r.warpFactor = 3.0f * storedWarp;
    publish (r);
}

void ValueMapper::setRanges (float inputMin, float inputMax, float outputMin, float outputMax,
                             float storedWarp) noexcept
{
    // Avoids the sets in between: moving the input from 0..1 to 5..6 with single setters would
    // pass through 5..1, for which map returns outputMin.
    publish ({ inputMin, inputMax, outputMin, outputMax, 3.0f * storedWarp });
}

float ValueMapper::map (float x) const noexcept
{
    // One set for the whole mapping, so that an edit meanwhile cannot split the curve from its bounds.
    const auto r = getRanges();

    // Equal, reversed or NaN input bounds all end here, so the curves below never divide by a zero
    // input range.
    if (! (r.inputMax > r.inputMin))
        return r.outputMin;

    const auto clamped = x < r.inputMin ? r.inputMin : (x > r.inputMax ? r.inputMax : x);

    // Near zero the warp curve's divisor e^w − 1 vanishes. The limit applies to the tripled
    // factor: a stored warp of 0.03 gives 0.09 and a straight line, 0.04 gives 0.12 and a curve.
    if (std::abs ((double) r.warpFactor) < linearWarpLimit)
        return mapLinear (r, clamped);

    return mapWarped (r, clamped, r.warpFactor);
}

float ValueMapper::mapLinear (const Ranges& r, float x) noexcept
{
    if (r.outputMax > r.outputMin)
        return r.outputMin + (x - r.inputMin) * r.scale;

    // The scale is never negative, so a falling output counts up from its low end: input 0..2 to
    // output 10..0 has scale 5, and x = 0.5 gives 0 + 1.5 * 5 = 7.5.
    return r.outputMax + (r.inputMax - x) * r.scale;
}

float ValueMapper::mapWarped (const Ranges& r, float x, float warp) noexcept
{
    const auto rising = r.outputMax > r.outputMin;

    // A falling output measures from the top of the input, so the curve mirrors.
    const auto t = rising ? x - r.inputMin : r.inputMax - x;

    // Single-precision exponentials, their quotient in double precision: the
    // curve's end points come out exact.
    const auto a = (double) std::exp (t / r.inputRange * warp) - 1.0;
    const auto b = (double) std::exp (warp) - 1.0;
    const auto q = (float) (a / b);

    // With warp 3, input 0..2 and output 0..10, x = 1 gives q = 3.48 / 19.09, about 0.18, and so
    // an output of about 1.8.
    return q * r.outputRange + (rising ? r.outputMin : r.outputMax);
}
