#pragma once

#include <atomic>

/**
    Maps a movement value from an input range to an output range, clamped to
    the input range, on a straight line or on an exponential warp curve
    (e^(w·u) − 1) / (e^w − 1). Each field is written atomically, so the device
    thread may map while the message thread edits the ranges; it never
    allocates or locks.
*/
class ValueMapper
{
public:
    ValueMapper() noexcept;
    ValueMapper (const ValueMapper& other) noexcept;
    ValueMapper& operator= (const ValueMapper& other) noexcept;

    void setInputMin (float value) noexcept;
    void setInputMax (float value) noexcept;
    void setOutputMin (float value) noexcept;
    void setOutputMax (float value) noexcept;

    /** Takes the stored warp property, one third of the curve's exponent. */
    void setWarpFactor (float storedWarp) noexcept;

    void updateRanges() noexcept;

    float map (float x) const noexcept;
    float mapLinear (float x) const noexcept;
    float mapWarped (float x, float warp) const noexcept;

    float getInputMin() const noexcept { return inputMin.load (std::memory_order_relaxed); }
    float getInputMax() const noexcept { return inputMax.load (std::memory_order_relaxed); }
    float getOutputMin() const noexcept { return outputMin.load (std::memory_order_relaxed); }
    float getOutputMax() const noexcept { return outputMax.load (std::memory_order_relaxed); }
    float getWarpFactor() const noexcept { return warpFactor.load (std::memory_order_relaxed); }
    float getInputRange() const noexcept { return inputRange.load (std::memory_order_relaxed); }
    float getOutputRange() const noexcept { return outputRange.load (std::memory_order_relaxed); }
    float getScale() const noexcept { return scale.load (std::memory_order_relaxed); }

    /** Below this exponent magnitude the mapping is linear. */
    static constexpr double linearWarpLimit = 0.1;

private:
    std::atomic<float> inputMin { 0.0f }, inputMax { 1.0f };
    std::atomic<float> outputMin { 0.0f }, outputMax { 1.0f };
    std::atomic<float> warpFactor { 0.0f };
    std::atomic<float> inputRange { 1.0f }, outputRange { 1.0f }, scale { 1.0f };
};

static_assert (std::atomic<float>::is_always_lock_free);
