/*
 * Feeds orientations and gyroscope rates to an OrientationProcessor and checks what its listeners
 * are told. The first column of a rotation matrix gives the direction pointed in, from which come
 * a coarse facing direction and a finer segment, each reported when it changes. Gyroscope peaks
 * become gestures with a strength, their signs depending on the hand mode. The processor keeps its
 * last results between samples, so the order of the calls matters. The last test checks that
 * processing samples allocates no memory.
 */
#include "devices/orientation/OrientationProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Needs no lock: the calls arrive inside the process functions, so the lists can be read as soon
// as those return.
struct Recorder final : OrientationProcessor::Listener
{
    void facingDirectionChanged (int direction) override { facings.push_back (direction); }
    void pointingSegmentChanged (int segment) override { segments.push_back (segment); }
    void gestureDetected (int type, float strength) override { gestures.push_back ({ type, strength }); }

    struct Gesture
    {
        int type;
        float strength;
    };

    std::vector<int> facings, segments;
    std::vector<Gesture> gestures;
};

// The values are listed row by row, so x, y and z land in m00, m10 and m20. The result is not a
// proper rotation, but the first column is enough to set a direction.
RotationMatrix withFirstColumn (float x, float y, float z) { return { x, 0, 0, y, 0, 0, z, 0, 0 }; }

class OrientationProcessorTest : public ::testing::Test
{
protected:
    void SetUp() override { processor.addListener (&recorder); }

    OrientationProcessor processor { 50.0f, 400.0f, 50.0f };
    Recorder recorder;
};
} // namespace

TEST (DirectionTable, SegmentsRunFromForwardsTowardsTheLeftInThreeRings)
{
    const DirectionTable table;
    struct Case
    {
        int segment;
        Vector3 direction;
    };
    const float h = 0.70710678f;
    // Each ring has eight segments, 45° apart: 0 to 7 raised, 8 to 15 level and 16 to 23 lowered,
    // followed by the top and the bottom. Level right is six steps round from forwards, 8 + 6 =
    // 14.
    const Case cases[] = {
        { 0, { h, 0, h } },    // raised forwards
        { 2, { 0, h, h } },    // raised left
        { 8, { 1, 0, 0 } },    // level forwards
        { 9, { h, h, 0 } },    // level left forwards
        { 14, { 0, -1, 0 } },  // level right
        { 20, { -h, 0, -h } }, // lowered backwards
        { 24, { 0, 0, 1 } },   // top
        { 25, { 0, 0, -1 } },  // bottom
    };

    for (const auto& c : cases)
    {
        const auto& d = table.getSegmentDirection (c.segment);
        EXPECT_NEAR (d.x, c.direction.x, 1.0e-6f) << "segment " << c.segment;
        EXPECT_NEAR (d.y, c.direction.y, 1.0e-6f) << "segment " << c.segment;
        EXPECT_NEAR (d.z, c.direction.z, 1.0e-6f) << "segment " << c.segment;
        EXPECT_EQ (table.findPointingSegment (withFirstColumn (c.direction.x, c.direction.y, c.direction.z), 20.0f),
                   c.segment);
    }
}

TEST_F (OrientationProcessorTest, ReportsFacingAndSegmentOnceEach)
{
    // 39.7° to the left of forwards: still facing forwards, and 5.3° from the left-forwards segment.
    processor.processOrientation (withFirstColumn (0.77f, 0.64f, 0.0f));
    EXPECT_EQ (recorder.facings, std::vector<int> { 0 });
    EXPECT_EQ (recorder.segments, std::vector<int> { 9 });

    processor.processOrientation (withFirstColumn (0.77f, 0.64f, 0.0f));
    // Moves to 38.9° left of forwards, 6.1° from segment 9, so neither result changes and nothing
    // new is reported.
    processor.processOrientation (withFirstColumn (0.78f, 0.63f, 0.0f));
    EXPECT_EQ (recorder.facings.size(), 1u);
    EXPECT_EQ (recorder.segments.size(), 1u);
}

TEST_F (OrientationProcessorTest, KeepsTheLastDirectionWhereNoneIsNear)
{
    struct Step
    {
        Vector3 column;
        int facing, segment; // what has been reported last after this step
    };

    const Step steps[] = {
        { { 0, 1, 0 }, 2, 10 },                 // left
        { { 0.7071f, 0.0f, 0.7071f }, 2, 0 },   // raised forwards: 45° from both forwards and up
        { { 0.0f, 0.38268f, 0.92388f }, 4, 0 }, // 22.5° from up and from raised left
        { { 0, 0, 0 }, 4, 0 },                  // a zero column is 90° from everything
        { { 0, 0, -3 }, 5, 25 },                // length does not matter
    };

    for (const auto& s : steps)
    {
        // All steps go to the same processor, so an expected value may be one carried over from an
        // earlier step.
        processor.processOrientation (withFirstColumn (s.column.x, s.column.y, s.column.z));
        EXPECT_EQ (recorder.facings.back(), s.facing);
        EXPECT_EQ (recorder.segments.back(), s.segment);
    }

    // The checks on back() would also pass if a value were reported twice. The full lists show
    // that the five steps gave three reports of each kind.
    EXPECT_EQ (recorder.facings, (std::vector<int> { 2, 4, 5 }));
    EXPECT_EQ (recorder.segments, (std::vector<int> { 10, 0, 25 }));
}

TEST_F (OrientationProcessorTest, GlovePathOfPitchAndYawPointsWhereTheHandPoints)
{
    // The glove feeds fromEulerAngles (0, -pitch, -yaw): raising the hand 45° and turning it 90° to the right.
    const float pitch = 0.78539816f, yaw = 1.5707963f;
    // With both angles negated the first column is (0, -0.707, 0.707), to the right and up.
    // Without the signs it would be (0, 0.707, -0.707), lowered left.
    processor.processOrientation (RotationMatrix::fromEulerAngles (0.0f, -pitch, -yaw));
    EXPECT_EQ (recorder.segments, std::vector<int> { 6 }); // raised right
}

TEST_F (OrientationProcessorTest, GesturesFollowTheHandsAxes)
{
    struct Case
    {
        int hand;
        Vector3 rate;
        int type;
    };

    // Hand 0 flicks along positive x and drums along negative z, and hand 1 the reverse. A slap is
    // positive y for both.
    const Case cases[] = {
        { 0, { 500, 0, 0 }, OrientationProcessor::wristFlick }, { 1, { -500, 0, 0 }, OrientationProcessor::wristFlick },
        { 0, { 0, 0, -500 }, OrientationProcessor::drumHit },   { 1, { 0, 0, 500 }, OrientationProcessor::drumHit },
        { 0, { 0, 500, 0 }, OrientationProcessor::slap },       { 1, { 0, 500, 0 }, OrientationProcessor::slap },
    };

    for (const auto& c : cases)
    {
        OrientationProcessor p (50.0f, 400.0f, 50.0f);
        Recorder r;
        p.addListener (&r);
        p.setHandMode (c.hand);
        p.processGyroscope (c.rate);
        // A gesture is reported when its peak is over, so a quiet sample has to follow.
        p.processGyroscope ({});

        // The other hand mirrors flicks and drum hits, not slaps.
        p.setHandMode (1 - c.hand);
        // Quiet samples let the pause after the first gesture run out, so that a missing second
        // gesture can be put down to the mirrored axis alone.
        for (int i = 0; i < 4; ++i)
            p.processGyroscope ({});
        p.processGyroscope (c.rate);
        p.processGyroscope ({});

        ASSERT_EQ (r.gestures.size(), c.type == OrientationProcessor::slap ? 2u : 1u)
            << "hand " << c.hand << " type " << c.type;
        EXPECT_EQ (r.gestures[0].type, c.type);
        EXPECT_NEAR (r.gestures[0].strength, 0.7769f, 1.0e-4f); // 1 - e^(-1.5)
    }
}

TEST_F (OrientationProcessorTest, StrengthGrowsTowardsOneAndOtherHandModesDetectNothing)
{
    // The strength is 1 - e^(-0.003 × peak): 50 gives 1 - e^(-0.15) = 0.139, and 1000 gives 1 -
    // e^(-3) = 0.950.
    EXPECT_NEAR (OrientationProcessor::strengthOfPeak (50.0f), 0.139f, 1.0e-3f);
    EXPECT_NEAR (OrientationProcessor::strengthOfPeak (400.0f), 0.699f, 1.0e-3f);
    EXPECT_NEAR (OrientationProcessor::strengthOfPeak (1000.0f), 0.950f, 1.0e-3f);
    EXPECT_LT (OrientationProcessor::strengthOfPeak (1.0e5f), 1.0001f);

    processor.setHandMode (2);
    // Each axis swings to both signs and back to zero, so a peak would both start and end
    // whichever way the hand were mirrored.
    for (float x : { 0.0f, 900.0f, 0.0f, -900.0f, 0.0f })
        processor.processGyroscope ({ x, x, x });
    EXPECT_TRUE (recorder.gestures.empty());
}

TEST_F (OrientationProcessorTest, ListenersAreAddedOnceAndMayRemoveEachOtherDuringACall)
{
    processor.addListener (nullptr);
    // SetUp has already added the recorder. A second entry would survive a single removal, or
    // double the reports checked at the end.
    processor.addListener (&recorder);

    struct Remover final : OrientationProcessor::Listener
    {
        void facingDirectionChanged (int) override { processor->removeListener (other); }
        void pointingSegmentChanged (int) override {}
        void gestureDetected (int, float) override {}
        OrientationProcessor* processor = nullptr;
        OrientationProcessor::Listener* other = nullptr;
    };

    Remover remover;
    remover.processor = &processor;
    remover.other = &recorder;
    processor.addListener (&remover); // called before the recorder

    // The recorder is taken out while the listeners are being called and must not get this very
    // report.
    processor.processOrientation (withFirstColumn (1, 0, 0));
    EXPECT_TRUE (recorder.facings.empty());

    // The remover has to go first, or it would take the recorder out again at the next change of
    // facing.
    processor.removeListener (&remover);
    processor.addListener (&recorder);
    processor.processOrientation (withFirstColumn (-1, 0, 0));
    EXPECT_EQ (recorder.facings, std::vector<int> { 1 });
}

TEST (OrientationProcessor, SamplesAllocateNothing)
{
    {
        const testing_support::ScopedAllocationCounter check;
        const juce::String text (juce::String::repeatedString ("abc", 100));
        EXPECT_EQ (text.length(), 300);
        EXPECT_GT (check.getNumAllocations(), 0u) << "the counter must see allocations";
    }

    // Counts instead of storing, because a growing vector would allocate and spoil the
    // measurement.
    struct Counter final : OrientationProcessor::Listener
    {
        void facingDirectionChanged (int) override { ++facings; }
        void pointingSegmentChanged (int) override { ++segments; }
        void gestureDetected (int, float) override { ++gestures; }
        int facings = 0, segments = 0, gestures = 0;
    };

    OrientationProcessor processor (50.0f, 400.0f, 50.0f);
    Counter counter;
    // Added before the counting starts, so that any memory the listener list needs is not counted.
    processor.addListener (&counter);
    const testing_support::ScopedAllocationCounter allocations;

    for (int i = 0; i < 100; ++i)
    {
        const auto angle = (float) i * 0.1f;
        processor.processOrientation (RotationMatrix::fromEulerAngles (0.0f, angle, angle * 0.7f));
        // Each rate keeps returning to zero, at every seventh, fifth and third sample, so that
        // peaks end and gestures are reported.
        processor.processGyroscope ({ (i % 7) * 150.0f, (i % 5) * 150.0f, (i % 3) * -150.0f });
    }

    // These make sure the loop went through the reporting paths; otherwise a count of zero
    // allocations would say nothing about them.
    EXPECT_GT (counter.facings, 1);
    EXPECT_GT (counter.segments, 1);
    EXPECT_GT (counter.gestures, 1);
    EXPECT_EQ (allocations.getNumAllocations(), 0u);
}
