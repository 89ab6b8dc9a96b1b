/*
 * Checks how eight sensor readings are mapped through a calibration that is either collected from
 * live packets or loaded from stored text. A toggle arms collecting, the first packet after it
 * begins the range, and the next toggle finishes it; loading text goes straight to the finished
 * state. Mapping subtracts an offset and multiplies by a scale for each sensor, without clamping.
 * The last test maps packets on one thread while another replaces the calibration.
 */
#include "devices/SensorCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

namespace
{
juce::Array<float> packet (std::initializer_list<float> values) { return juce::Array<float> (values); }

// Takes the packet by value because update() rewrites the array it is given; the caller's packet
// stays as it was and can be mapped again.
juce::Array<float> mapped (SensorCalibration& calibration, juce::Array<float> values)
{
    calibration.update (values);
    return values;
}

juce::uint32 bitsAt (const juce::MemoryBlock& block, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

// Builds stored text by hand: the floats' bits in little-endian order, in JUCE's Base64 form,
// which puts the byte count and a dot in front. Four floats give text starting with "16.".
juce::String encode (std::initializer_list<float> floats)
{
    juce::MemoryBlock block;

    for (auto f : floats)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &f, 4);
        const auto le = juce::ByteOrder::swapIfBigEndian (bits);
        block.append (&le, 4);
    }

    return block.toBase64Encoding();
}
} // namespace

TEST (SensorCalibration, FreshCalibrationPassesValuesUnchanged)
{
    SensorCalibration calibration;
    EXPECT_EQ (calibration.getState(), SensorCalibration::idle);
    EXPECT_EQ (mapped (calibration, packet ({ 1, 2, 3, 4, 5, 6, 7, 800 })), packet ({ 1, 2, 3, 4, 5, 6, 7, 800 }));

    // A short packet is padded with zeros.
    EXPECT_EQ (mapped (calibration, packet ({ 9 })), packet ({ 9, 0, 0, 0, 0, 0, 0, 0 }));
}

TEST (SensorCalibration, CollectedRangeMapsOntoZeroToOneWithoutClamping)
{
    SensorCalibration calibration;
    // toggle() returns the state it found, not the one it moves to, so the new state is read
    // separately.
    EXPECT_EQ (calibration.toggle(), SensorCalibration::idle);
    EXPECT_EQ (calibration.getState(), SensorCalibration::starting);

    // This packet both moves the state on and counts towards the range: its 100 is the minimum
    // checked below.
    mapped (calibration, packet ({ 100, 10, 10, 10, 10, 10, 10, 10 }));
    EXPECT_EQ (calibration.getState(), SensorCalibration::collecting);
    mapped (calibration, packet ({ 900, 20, 20, 20, 20, 20, 20, 20 }));
    // The mapping already applies while collecting: (500 - 100) / (900 - 100) = 0.5.
    EXPECT_FLOAT_EQ (mapped (calibration, packet ({ 500, 15, 15, 15, 15, 15, 15, 15 }))[0], 0.5f);
    EXPECT_EQ (calibration.getRange (0).min, 100.0f);
    EXPECT_EQ (calibration.getRange (0).max, 900.0f);

    EXPECT_EQ (calibration.toggle(), SensorCalibration::collecting);
    EXPECT_EQ (calibration.getState(), SensorCalibration::finished);
    EXPECT_FLOAT_EQ (mapped (calibration, packet ({ 300, 15, 15, 15, 15, 15, 15, 15 }))[0], 0.25f);
    // Values outside the collected range go past 0 and 1: (1000 - 100) / 800 = 1.125 here, and (30
    // - 10) / (20 - 10) = 2 for sensor 1 below.
    EXPECT_FLOAT_EQ (mapped (calibration, packet ({ 1000, 15, 15, 15, 15, 15, 15, 15 }))[0], 1.125f);
    EXPECT_FLOAT_EQ (mapped (calibration, packet ({ 0, 30, 15, 15, 15, 15, 15, 15 }))[1], 2.0f);

    // A new calibration starts from scratch.
    EXPECT_EQ (calibration.toggle(), SensorCalibration::finished);
    mapped (calibration, packet ({ 200, 15, 15, 15, 15, 15, 15, 15 }));
    // A minimum of 100 left from the first calibration would still be the lowest, so 200 shows
    // that the range was reset.
    EXPECT_EQ (calibration.getRange (0).min, 200.0f);
}

TEST (SensorCalibration, SensorThatDidNotMoveMapsToZero)
{
    SensorCalibration calibration;
    calibration.toggle();

    // Sensor 0 rests at 400 throughout; sensor 1 reads 0 throughout, so its range never leaves the reset maximum.
    for (int i = 0; i < 3; ++i)
    {
        // Sensor 7 is the one that moves, through 20, 21 and 22, as a contrast to those at rest.
        const auto values = mapped (calibration, packet ({ 400, 0, 10, 10, 10, 10, 10, float (20 + i) }));
        EXPECT_EQ (values[0], 0.0f);
        EXPECT_EQ (values[1], 0.0f);
    }

    calibration.toggle();
    // Sensors 0 and 1 now move far from where they rested. With no width to divide by they must
    // still give 0, not infinity or NaN, while sensor 7 gives (21 - 20) / (22 - 20) = 0.5.
    const auto values = mapped (calibration, packet ({ 900, 1000, 10, 10, 10, 10, 10, 21 }));

    for (auto v : values)
        EXPECT_TRUE (std::isfinite (v)) << values.indexOf (v);

    EXPECT_EQ (values[0], 0.0f);
    EXPECT_EQ (values[1], 0.0f);
    EXPECT_FLOAT_EQ (values[7], 0.5f);
}

TEST (SensorCalibration, StoredFormIsSixteenLittleEndianBytesPerSensor)
{
    SensorCalibration fresh;
    const auto text = fresh.toBase64();
    EXPECT_TRUE (text.startsWith ("128."));

    juce::MemoryBlock block;
    ASSERT_TRUE (block.fromBase64Encoding (text));
    ASSERT_EQ (block.getSize(), 128u);

    for (size_t k = 0; k < 8; ++k)
    {
        // Four floats per sensor: scale, offset, minimum, maximum. Unused, they are 1, 0, the
        // largest finite float and the smallest positive normal one, so the first reading above
        // zero replaces both limits. Scale 1 and offset 0 are what let values pass unchanged.
        EXPECT_EQ (bitsAt (block, 16 * k), 0x3f800000u);
        EXPECT_EQ (bitsAt (block, 16 * k + 4), 0x00000000u);
        EXPECT_EQ (bitsAt (block, 16 * k + 8), 0x7f7fffffu);
        EXPECT_EQ (bitsAt (block, 16 * k + 12), 0x00800000u);
    }

    SensorCalibration loaded;
    loaded.fromBase64 (text);
    EXPECT_EQ (loaded.getState(), SensorCalibration::finished);
    EXPECT_EQ (loaded.getRange (5).min, fresh.getRange (5).min);
    EXPECT_EQ (loaded.getRange (5).max, fresh.getRange (5).max);
    EXPECT_EQ (loaded.toBase64(), text);
}

TEST (SensorCalibration, CollectedCalibrationSurvivesItsStoredForm)
{
    SensorCalibration calibration;
    calibration.toggle();
    mapped (calibration, packet ({ 100, 200, 300, 400, 500, 600, 700, 800 }));
    mapped (calibration, packet ({ 900, 250, 350, 450, 550, 650, 750, 850 }));
    calibration.toggle();

    SensorCalibration restored;
    restored.fromBase64 (calibration.toBase64());
    const auto probe = packet ({ 500, 225, 340, 410, 600, 610, 720, 830 });
    // Compared exactly, not approximately, because the text carries the floats' bits and nothing
    // may be rounded on the way.
    EXPECT_EQ (mapped (restored, probe), mapped (calibration, probe));
    EXPECT_FLOAT_EQ (mapped (restored, probe)[0], 0.5f);
}

TEST (SensorCalibration, ShortOrDamagedStoredTextLoadsZerosAndFinishes)
{
    SensorCalibration oneSensor;
    // Scale 0.5, offset 10, minimum 10 and maximum 12 for sensor 0 alone; the other seven sensors
    // have no bytes in the text.
    const auto text = encode ({ 0.5f, 10.0f, 10.0f, 12.0f });
    ASSERT_TRUE (text.startsWith ("16."));
    oneSensor.fromBase64 (text);
    EXPECT_EQ (oneSensor.getState(), SensorCalibration::finished);
    EXPECT_EQ (oneSensor.getRange (0).scale, 0.5f);
    EXPECT_EQ (oneSensor.getRange (0).max, 12.0f);

    for (int k = 1; k < 8; ++k)
    {
        EXPECT_EQ (oneSensor.getRange (k).scale, 0.0f);
        EXPECT_EQ (oneSensor.getRange (k).min, 0.0f);
    }

    // Sensor 0 gives (11 - 10) * 0.5 = 0.5. The others have a scale of zero, so whatever they read
    // becomes 0.
    EXPECT_EQ (mapped (oneSensor, packet ({ 11, 5, 5, 5, 5, 5, 5, 5 })), packet ({ 0.5f, 0, 0, 0, 0, 0, 0, 0 }));

    // No byte count, a negative one, and one far beyond what is there.
    for (auto damaged : { "no count here", "-5.AAAA", "99999999999................", "" })
    {
        SensorCalibration calibration;
        // Unreadable text does not keep the pass-through calibration of a new object: the scales
        // become zero and the state is finished all the same.
        calibration.fromBase64 (damaged);
        EXPECT_EQ (calibration.getState(), SensorCalibration::finished) << damaged;
        EXPECT_EQ (mapped (calibration, packet ({ 1, 2, 3, 4, 5, 6, 7, 8 })), packet ({ 0, 0, 0, 0, 0, 0, 0, 0 }));
    }
}

TEST (SensorCalibration, ToggleAndCancelFollowTheDialog)
{
    SensorCalibration calibration;
    EXPECT_EQ (calibration.toggle(), SensorCalibration::idle);
    EXPECT_EQ (calibration.toggle(), SensorCalibration::starting); // no packet came: still starting
    EXPECT_EQ (calibration.getState(), SensorCalibration::starting);
    calibration.cancelIfStarting();
    EXPECT_EQ (calibration.getState(), SensorCalibration::idle);

    // Loading its own text is a short way to the finished state, which cancelling must leave
    // alone.
    calibration.fromBase64 (calibration.toBase64());
    calibration.cancelIfStarting();
    EXPECT_EQ (calibration.getState(), SensorCalibration::finished);

    calibration.toggle();
    // One packet is enough to leave the starting state, and from then on cancelling has no effect.
    mapped (calibration, packet ({ 1, 1, 1, 1, 1, 1, 1, 1 }));
    calibration.cancelIfStarting();
    EXPECT_EQ (calibration.getState(), SensorCalibration::collecting);
}

TEST (SensorCalibration, APacketIsMappedWithOneLoadedCalibrationNeverHalfOfTwo)
{
    // Every sensor 0..10 in one stored calibration, 0..20 in the other: a
    // packet of equal values maps to equal values, 0.5 or 0.25, whichever was
    // loaded, while the message thread loads one after the other.
    auto stored = [] (float max)
    {
        juce::MemoryBlock block;

        for (int sensor = 0; sensor < SensorCalibration::numSensors; ++sensor)
            for (auto f : { 1.0f / max, 0.0f, 0.0f, max })
            {
                juce::uint32 bits;
                std::memcpy (&bits, &f, 4);
                const auto le = juce::ByteOrder::swapIfBigEndian (bits);
                block.append (&le, 4);
            }

        return block.toBase64Encoding();
    };

    // With an offset of 0, a reading of 5 maps to 5 / 10 = 0.5 or 5 / 20 = 0.25, so the result
    // tells which calibration was used.
    const auto narrow = stored (10.0f), wide = stored (20.0f);
    SensorCalibration calibration;
    calibration.fromBase64 (narrow);
    std::atomic<bool> stop { false };
    std::atomic<int> mixed { 0 }, packets { 0 };

    std::thread receiver (
        [&]
        {
            while (! stop.load())
            {
                auto values = mapped (calibration, packet ({ 5, 5, 5, 5, 5, 5, 5, 5 }));

                for (auto v : values)
                    if (v != values[0] || (v != 0.5f && v != 0.25f))
                        mixed.fetch_add (1);

                packets.fetch_add (1);
            }
        });

    // Runs for at least 2000 loads and until 100 packets were mapped, so a receiver thread that
    // starts late still overlaps with the loading.
    for (int i = 0; i < 2000 || packets.load() < 100; ++i)
        calibration.fromBase64 (i % 2 == 0 ? wide : narrow);

    stop = true;
    receiver.join();
    EXPECT_EQ (mixed.load(), 0);
}
