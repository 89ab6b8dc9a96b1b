#include "devices/orientation/HitDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<float> feed (HitDetector& detector, const std::vector<float>& samples)
{
    std::vector<float> results;

    for (auto s : samples)
        results.push_back (detector.processSample (s));

    return results;
}
} // namespace

TEST (HitDetector, ReportsTheExtremeSampleWhenTheHitEnds)
{
    struct Case
    {
        float threshold;
        std::vector<float> samples, expected;
    };

    const Case cases[] = {
        { 50, { 10, 60, 80, 70, 10 }, { 0, 0, 0, 0, 80 } },
        // At 300 the release level rises to 100: 120 keeps the hit going, 90 ends it.
        { 50, { 60, 300, 120, 90 }, { 0, 0, 0, 300 } },
        // Still above the threshold but 200 below the peak: the hit is over.
        { 50, { 60, 400, 199 }, { 0, 0, 400 } },
        { -50, { -60, -10 }, { 0, 60 } },
        { -50, { -60, -500, -250 }, { 0, 0, 500 } },
        { 50, { 40, 50, 10 }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        HitDetector detector (c.threshold, 128.0f);
        EXPECT_EQ (feed (detector, c.samples), c.expected) << "threshold " << c.threshold;
    }
}

TEST (HitDetector, HoldOffBlocksTwoSamplesAndRestartsOnARebound)
{
    HitDetector quiet (50.0f, 128.0f);
    feed (quiet, { 60, 10 });
    EXPECT_EQ (feed (quiet, { 10, 10, 60, 10 }), (std::vector<float> { 0, 0, 0, 60 }));

    HitDetector rebounding (50.0f, 128.0f);
    feed (rebounding, { 60, 10 });
    // The first sample above the threshold sets the hold-off back to three samples.
    EXPECT_EQ (feed (rebounding, { 60, 70, 10, 10, 60, 10 }), (std::vector<float> { 0, 0, 0, 0, 0, 60 }));
}

TEST (HitDetector, LongHitWrapsItsBufferAndResetStartsAfresh)
{
    HitDetector detector (50.0f, 128.0f);
    detector.processSample (900.0f);

    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (detector.processSample (800.0f), 0.0f);

    // The 900 has been overwritten by the wrapped buffer; the hit's remembered samples are 800.
    EXPECT_EQ (detector.processSample (0.0f), 800.0f);

    detector.processSample (100.0f);
    detector.reset (50.0f, 128.0f);
    EXPECT_FALSE (detector.isArmed());
    EXPECT_EQ (feed (detector, { 60, 10 }), (std::vector<float> { 0, 60 }));
}
