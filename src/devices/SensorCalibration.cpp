/*
 * Learns each sensor's range while a calibration runs and maps every frame through the ranges,
 * which can be saved and loaded as text. toggle only requests a calibration by setting starting;
 * the next update clears the ranges and moves on to collecting, and a toggle after that ends it
 * with finished. The ranges are published as one set, so a frame is mapped with a single set
 * throughout. toBase64 and fromBase64 must agree on the layout of 16 bytes per sensor.
 */
#include "devices/SensorCalibration.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr size_t bytesPerSensor = 16;

void writeFloat (juce::MemoryBlock& block, size_t offset, float value)
{
    juce::uint32 bits;
    std::memcpy (&bits, &value, sizeof (bits));
    const auto le = juce::ByteOrder::swapIfBigEndian (bits);
    block.copyFrom (&le, (int) offset, sizeof (le));
}

float readFloat (const juce::MemoryBlock& block, size_t offset)
{
    // Bytes past the end of a short block read as 0.
    juce::uint8 bytes[4] = {};

    for (size_t i = 0; i < 4; ++i)
        if (offset + i < block.getSize())
            bytes[i] = (juce::uint8) block[offset + i];

    const auto bits = juce::ByteOrder::littleEndianInt (bytes);
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}
} // namespace

SensorCalibration::SensorCalibration() = default;

void SensorCalibration::reset() { ranges.publish ({}); }

SensorRange SensorCalibration::getRange (int sensor) const noexcept
{
    const PublishedSnapshot<Ranges>::Reader current (ranges);
    return (*current)[(size_t) sensor];
}

void SensorCalibration::update (juce::Array<float>& values)
{
    auto current = state.load();

    if (current == starting)
    {
        reset();

        // When the exchange fails, it loads the actual state into current, so a calibration
        // cancelled in the meantime does not collect from this frame.
        if (state.compare_exchange_strong (current, collecting))
            current = collecting;
    }

    // The loops below index every sensor, so a short frame is padded first; values past numSensors
    // are left unchanged.
    for (int i = values.size(); i < numSensors; ++i)
        values.add (0.0f);

    // A value that is not finite never widens a range (the glove drops such packets before this).
    auto widens = [&] (const Ranges& set)
    {
        for (size_t i = 0; i < (size_t) numSensors; ++i)
        {
            const auto v = values.getReference ((int) i);

            if (std::isfinite (v) && (v < set[i].min || v > set[i].max))
                return true;
        }

        return false;
    };

    // Testing first spares the update for frames that lie inside the ranges already.
    if (current == collecting && widens (*PublishedSnapshot<Ranges>::Reader (ranges)))
    {
        ranges.update (
            [&] (Ranges& set)
            {
                for (size_t i = 0; i < (size_t) numSensors; ++i)
                {
                    auto& r = set[i];
                    const auto v = values.getReference ((int) i);

                    if (! std::isfinite (v))
                        continue;

                    if (v < r.min)
                        r.min = v;
                    else if (v > r.max)
                        r.max = v;

                    r.recompute();
                }
            });
    }

    // Read after the update, so a frame that has just widened a range is itself mapped with the
    // wider one.
    const PublishedSnapshot<Ranges>::Reader set (ranges);

    for (size_t i = 0; i < (size_t) numSensors; ++i)
        values.getReference ((int) i) = (*set)[i].map (values.getReference ((int) i));
}

SensorCalibration::State SensorCalibration::toggle() noexcept
{
    auto previous = state.load();

    // If another thread changes the state first, the failed exchange reloads previous and next is
    // worked out again from it. The caller gets the state before the change; a request still
    // waiting in starting stays as it is.
    for (;;)
    {
        const auto next = previous == collecting ? finished : previous == starting ? starting : (int) starting;

        if (state.compare_exchange_weak (previous, next))
            return (State) previous;
    }
}

void SensorCalibration::cancelIfStarting() noexcept
{
    // Only a request no frame has taken up is withdrawn; a calibration already collecting goes on.
    auto expected = (int) starting;
    state.compare_exchange_strong (expected, idle);
}

juce::String SensorCalibration::toBase64() const
{
    juce::MemoryBlock block (bytesPerSensor * (size_t) numSensors, true);

    const PublishedSnapshot<Ranges>::Reader set (ranges);

    for (size_t k = 0; k < (size_t) numSensors; ++k)
    {
        const auto& r = (*set)[k];
        // Sensor 2, for example, has its scale at byte 32, offset at 36, min at 40 and max at 44.
        writeFloat (block, k * bytesPerSensor, r.scale);
        writeFloat (block, k * bytesPerSensor + 4, r.offset);
        writeFloat (block, k * bytesPerSensor + 8, r.min);
        writeFloat (block, k * bytesPerSensor + 12, r.max);
    }

    return block.toBase64Encoding();
}

void SensorCalibration::fromBase64 (const juce::String& text)
{
    juce::MemoryBlock block;

    // The text starts with its byte count. A damaged count must not make us reserve gigabytes (or, when
    // negative, crash), and bytes past the ranges are never read, so the count is held to that size.
    if (const auto dot = text.indexOfChar ('.'); dot >= 0)
    {
        // A count of -5 becomes 0, and one larger than the full set of ranges becomes the size of
        // that set.
        const auto count = juce::jlimit ((juce::int64) 0, (juce::int64) (bytesPerSensor * numSensors),
                                         text.substring (0, dot).getLargeIntValue());
        block.fromBase64Encoding (juce::String (count) + text.substring (dot));
    }

    // From here on, a frame that reads the state does not collect into the ranges about to be
    // replaced; finished is set only once the loaded ones are published.
    state.store (idle);
    Ranges loaded;

    for (size_t k = 0; k < (size_t) numSensors; ++k)
    {
        auto& r = loaded[k];
        r.scale = readFloat (block, k * bytesPerSensor);
        r.offset = readFloat (block, k * bytesPerSensor + 4);
        r.min = readFloat (block, k * bytesPerSensor + 8);
        r.max = readFloat (block, k * bytesPerSensor + 12);

        // A range spoilt by a value that was not finite (stored before such values were refused) maps
        // nothing: that sensor's values pass unchanged until the next calibration.
        if (! std::isfinite (r.scale) || ! std::isfinite (r.offset) || ! std::isfinite (r.min) ||
            ! std::isfinite (r.max))
            r.reset();
    }

    ranges.publish (loaded);
    state.store (finished);
}
