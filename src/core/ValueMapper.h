#pragma once

#include <array>
#include <atomic>

/**
    Maps a movement value from an input range to an output range, clamped to
    the input range, on a straight line or on an exponential warp curve
    (e^(w·u) − 1) / (e^w − 1).

    The message thread edits the ranges while the device thread maps: every
    edit publishes the whole set at once (a sequence count around the
    fields), and a reader that catches an edit half done reads again, so a
    mapping never mixes an old bound with a new one. Reading never allocates,
    locks or waits for the writer.
*/
class ValueMapper
{
public:
    /** One consistent set of the mapper's values. */
    struct Ranges
    {
        float inputMin = 0.0f, inputMax = 1.0f;
        float outputMin = 0.0f, outputMax = 1.0f;
        float warpFactor = 0.0f;
        float inputRange = 1.0f, outputRange = 1.0f, scale = 1.0f;
    };

    ValueMapper() noexcept;
    ValueMapper (const ValueMapper& other) noexcept;
    ValueMapper& operator= (const ValueMapper& other) noexcept;

    // Writers: one thread at a time (the message thread).
    void setInputMin (float value) noexcept;
    void setInputMax (float value) noexcept;
    void setOutputMin (float value) noexcept;
    void setOutputMax (float value) noexcept;

    /** Takes the stored warp property, one third of the curve's exponent. */
    void setWarpFactor (float storedWarp) noexcept;

    /** Sets every bound and the warp in one edit. */
    void setRanges (float inputMin, float inputMax, float outputMin, float outputMax, float storedWarp) noexcept;

    // Readers: any thread.
    float map (float x) const noexcept;

    /** The values as one set, never half of one edit and half of another. */
    Ranges getRanges() const noexcept;

    float getInputMin() const noexcept { return getRanges().inputMin; }
    float getInputMax() const noexcept { return getRanges().inputMax; }
    float getOutputMin() const noexcept { return getRanges().outputMin; }
    float getOutputMax() const noexcept { return getRanges().outputMax; }
    float getWarpFactor() const noexcept { return getRanges().warpFactor; }
    float getInputRange() const noexcept { return getRanges().inputRange; }
    float getOutputRange() const noexcept { return getRanges().outputRange; }
    float getScale() const noexcept { return getRanges().scale; }

    static float mapLinear (const Ranges& ranges, float x) noexcept;
    static float mapWarped (const Ranges& ranges, float x, float warp) noexcept;

    /** Below this exponent magnitude the mapping is linear. */
    static constexpr double linearWarpLimit = 0.1;

private:
    static constexpr int numFields = 8;

    /** Completes the derived values and publishes the set. */
    void publish (Ranges ranges) noexcept;

    Ranges readFields() const noexcept;

    // Odd while an edit is being written.
    std::atomic<unsigned> sequence { 0 };
    std::array<std::atomic<float>, numFields> fields;
};

static_assert (std::atomic<float>::is_always_lock_free);
static_assert (std::atomic<unsigned>::is_always_lock_free);
