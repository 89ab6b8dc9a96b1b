/*
 * Checks the mapping from an input range to an output range: clamping, the exponential warp,
 * ranges without extent and the values derived from the setters. The table test builds a mapper
 * from a Range for each row and maps one number. The last test maps on one thread while another
 * rewrites all the ranges, and counts the reads that combine two edits.
 */
#include "core/ValueMapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
struct Range
{
    // storedWarp is a third of the curve's exponent, so the 1.0 of midiWarp3 bends with exponent
    // 3.
    float inMin, inMax, outMin, outMax, storedWarp;
};

ValueMapper makeMapper (const Range& r)
{
    ValueMapper m;
    m.setInputMin (r.inMin);
    m.setInputMax (r.inMax);
    m.setOutputMin (r.outMin);
    m.setOutputMax (r.outMax);
    m.setWarpFactor (r.storedWarp);
    return m;
}

constexpr Range midi { 0.0f, 1.0f, 0.0f, 127.0f, 0.0f };
constexpr Range midiWarp3 { 0.0f, 1.0f, 0.0f, 127.0f, 1.0f };
constexpr Range midiWarpMinus3 { 0.0f, 1.0f, 0.0f, 127.0f, -1.0f };
constexpr Range falling { 0.0f, 1.0f, 127.0f, 0.0f, 0.0f };
constexpr Range fallingWarp3 { 0.0f, 1.0f, 127.0f, 0.0f, 1.0f };
constexpr Range emptyInput { 0.5f, 0.5f, 10.0f, 20.0f, 0.0f };
constexpr Range reversedInput { 1.0f, 0.0f, 10.0f, 20.0f, 1.0f };
constexpr Range flatOutput { 0.0f, 1.0f, 42.0f, 42.0f, 1.0f };
constexpr Range offset { -1.0f, 3.0f, 10.0f, 20.0f, 0.0f };
} // namespace

TEST (ValueMapper, MapsAsTheCurveAndClampingSay)
{
    struct Case
    {
        const char* description;
        Range range;
        float x;
        float expected;
    };

    // With exponent w and position t (0 to 1) in the input range, the curve is expm1 (w * t) /
    // expm1 (w). For w = 3 and t = 0.5 that is 3.4817 / 19.0855 = 0.1824, which times 127 gives
    // 23.168. A falling output mirrors the curve: with warp 3, 0.25 gives 56.4795, the rising
    // value at 0.75, and not 127 - 7.4328.
    const Case cases[] = {
        { "linear middle", midi, 0.5f, 63.5f },
        { "below the input range clamps", midi, -3.0f, 0.0f },
        { "above the input range clamps", midi, 1.7f, 127.0f },
        { "linear on an offset range", offset, 2.0f, 17.5f },
        { "warp 3 at a quarter", midiWarp3, 0.25f, 7.4328f },
        { "warp 3 at a half", midiWarp3, 0.5f, 23.1680f },
        { "warp 3 at three quarters", midiWarp3, 0.75f, 56.4795f },
        { "warp 3 at the bottom", midiWarp3, 0.0f, 0.0f },
        { "warp 3 at the top", midiWarp3, 1.0f, 127.0f },
        { "warp -3 at a half", midiWarpMinus3, 0.5f, 103.8320f },
        { "falling linear", falling, 0.25f, 95.25f },
        { "falling warp 3 at the bottom", fallingWarp3, 0.0f, 127.0f },
        { "falling warp 3 at a quarter", fallingWarp3, 0.25f, 56.4795f },
        { "falling warp 3 at a half", fallingWarp3, 0.5f, 23.1680f },
        { "falling warp 3 at the top", fallingWarp3, 1.0f, 0.0f },
        { "an empty input range gives the output minimum", emptyInput, 0.7f, 10.0f },
        { "a reversed input range gives the output minimum", reversedInput, 0.5f, 10.0f },
        { "a flat output range gives its value", flatOutput, 0.3f, 42.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        EXPECT_NEAR (makeMapper (c.range).map (c.x), c.expected, 5.0e-5f);
    }
}

TEST (ValueMapper, WarpBelowOneTenthIsLinear)
{
    auto mapper = makeMapper (midi);
    mapper.setWarpFactor (0.03f); // exponent 0.09
    EXPECT_FLOAT_EQ (mapper.map (0.25f), 31.75f);

    // The limit itself already curves, so the rounded quotient must not fall below it, which the
    // assertion makes sure of. The curve gives about 30.57 here, against 31.75 on the straight
    // line.
    mapper.setWarpFactor (0.1f / 3.0f); // exponent 0.1
    ASSERT_GE ((double) mapper.getWarpFactor(), ValueMapper::linearWarpLimit);
    const auto curved = mapper.map (0.25f);
    EXPECT_LT (curved, 31.75f);
    EXPECT_NEAR (curved, 127.0 * std::expm1 (0.025) / std::expm1 (0.1), 1.0e-3);
}

TEST (ValueMapper, DerivedRangesFollowEverySetter)
{
    ValueMapper mapper;
    EXPECT_EQ (mapper.getScale(), 1.0f);

    mapper.setOutputMax (127.0f);
    EXPECT_EQ (mapper.getScale(), 127.0f);
    mapper.setInputMax (0.5f);
    EXPECT_EQ (mapper.getInputRange(), 0.5f);
    // Output range over input range: 127 / 0.5.
    EXPECT_EQ (mapper.getScale(), 254.0f);
    mapper.setInputMin (0.5f);
    EXPECT_EQ (mapper.getScale(), 1.0f); // no input range
    mapper.setOutputMin (200.0f);
    // A distance without sign: from 200 down to 127 is 73.
    EXPECT_EQ (mapper.getOutputRange(), 73.0f);

    const auto copy = mapper;
    EXPECT_EQ (copy.getOutputMin(), 200.0f);
    EXPECT_EQ (copy.getOutputRange(), 73.0f);
}

TEST (ValueMapper, TheDeviceThreadNeverSeesHalfAnEdit)
{
    // Two edits whose fields, mixed, map 0.5 to neither of their own results.
    struct Edit
    {
        float inMin, inMax, outMin, outMax;
        float mappedHalf;
    };

    // Both edits have a scale of 100 (100 / 1 and 1000 / 10), so the scale alone cannot tell them
    // apart. Mixed fields show in the result: the input of b with the output of a maps 0.5 to 5,
    // the input of a with the output of b maps it to 1500.
    const Edit a { 0.0f, 1.0f, 0.0f, 100.0f, 50.0f };
    const Edit b { 0.0f, 10.0f, 1000.0f, 2000.0f, 1050.0f };

    ValueMapper mapper;
    mapper.setRanges (a.inMin, a.inMax, a.outMin, a.outMax, 0.0f);

    std::atomic<bool> done { false };
    std::thread editor (
        [&]
        {
            for (int i = 0; i < 20000; ++i)
            {
                // Starts with b, since the mapper already holds a.
                const auto& e = i % 2 == 0 ? b : a;
                mapper.setRanges (e.inMin, e.inMax, e.outMin, e.outMax, 0.0f);
            }

            done = true;
        });

    int mixed = 0, reads = 0;

    // Reads at least 1000 times, even when the editor thread finishes early.
    while (! done.load() || reads < 1000)
    {
        // An edit may fall between these two calls, so each result is checked for being whole on
        // its own, not against the other.
        const auto mapped = mapper.map (0.5f);
        const auto r = mapper.getRanges();
        const bool wholeA = r.inputMax == a.inMax && r.outputMin == a.outMin && r.outputMax == a.outMax &&
                            r.scale == 100.0f && r.outputRange == 100.0f;
        const bool wholeB = r.inputMax == b.inMax && r.outputMin == b.outMin && r.outputMax == b.outMax &&
                            r.scale == 100.0f && r.outputRange == 1000.0f;

        if ((mapped != a.mappedHalf && mapped != b.mappedHalf) || ! (wholeA || wholeB))
            ++mixed;

        ++reads;
    }

    editor.join();
    EXPECT_EQ (mixed, 0) << "of " << reads << " reads";
}
