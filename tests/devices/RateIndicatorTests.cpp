/*
 * Checks how counted events become per-second rates, using a clock the tests move by hand.
 * Advancing that clock by a full second triggers an evaluation, which turns the counts since the
 * previous one into rates, appends them to ring histories and sets the counts back to zero. Most
 * tests therefore follow one order: count, advance, then read. The last test lets real threads
 * count while evaluations run.
 */
#include "devices/RateIndicator.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
class RateIndicatorTest : public ::testing::Test
{
protected:
    ManualClock clock;
};
} // namespace

TEST_F (RateIndicatorTest, UnnamedChannelsAreNumberedAndGivenNamesAreKept)
{
    EXPECT_EQ (RateIndicator (clock, 2).getNames(), juce::StringArray ({ "Rate 1", "Rate 2" }));
    EXPECT_EQ (RateIndicator (clock, 1).getNames(), juce::StringArray ({ "Rate 1" }));
    EXPECT_TRUE (RateIndicator (clock, 0).getNames().isEmpty());

    const juce::StringArray names { "OSC", "Touch" };
    EXPECT_EQ (RateIndicator (clock, 2, names).getNames(), names);
}

TEST_F (RateIndicatorTest, EachSecondTurnsTheCountsIntoRatesAndStartsAgain)
{
    RateIndicator rates (clock, 2);

    for (int i = 0; i < 50; ++i)
        rates.count (0);

    for (int i = 0; i < 20; ++i)
        rates.count (1);

    rates.count (2); // no such channel
    rates.count (-1);

    // One millisecond short of the evaluation, so the 50 counts are still pending and the rate
    // keeps its initial 0.
    clock.advance (999);
    EXPECT_EQ (rates.getRate (0), 0.0f) << "not yet evaluated";
    EXPECT_EQ (rates.getCount (0), 50);

    clock.advance (1);
    EXPECT_FLOAT_EQ (rates.getRate (0), 50.0f);
    EXPECT_FLOAT_EQ (rates.getRate (1), 20.0f);
    EXPECT_FLOAT_EQ (rates.getTotalRate(), 70.0f);
    EXPECT_EQ (rates.getCount (0), 0);
    // In ordered access, index size - 1 is the newest entry and 0 the oldest.
    EXPECT_FLOAT_EQ (rates.getHistory (0).getOrdered (RateHistory::size - 1), 50.0f);
    EXPECT_FLOAT_EQ (rates.getTotalHistory().getOrdered (RateHistory::size - 1), 70.0f);

    clock.advance (1000);
    EXPECT_EQ (rates.getRate (0), 0.0f) << "a quiet second";
    EXPECT_EQ (rates.getTotalRate(), 0.0f);
}

TEST_F (RateIndicatorTest, ALateEvaluationDividesByTheTimeThatReallyPassed)
{
    RateIndicator rates (clock, 1);
    // Completes one empty period first, so the period measured below starts at a known evaluation.
    clock.advance (1000);

    for (int i = 0; i < 30; ++i)
        rates.count (0);

    // The timer comes 500 ms late.
    clock.setMillisecondCounter (clock.getMillisecondCounter() + 1500);
    // The callback is called directly because setting the counter moves time in one jump: 30
    // counts over 1.5 s give 20 per second, not 30.
    rates.timerCallback();
    EXPECT_FLOAT_EQ (rates.getRate (0), 20.0f);
}

TEST_F (RateIndicatorTest, The257thEvaluationOverwritesTheFirstEntryOfEveryHistory)
{
    RateIndicator rates (clock, 2);

    for (int i = 0; i < 7; ++i)
        rates.count (1);

    clock.advance (1000);
    EXPECT_FLOAT_EQ (rates.getHistory (1)[0], 7.0f);
    EXPECT_FLOAT_EQ (rates.getTotalHistory()[0], 7.0f);

    clock.advance (255 * 1000);
    EXPECT_FLOAT_EQ (rates.getHistory (1)[0], 7.0f) << "256 evaluations fill the ring";
    EXPECT_FLOAT_EQ (rates.getHistory (1).getOrdered (0), 7.0f) << "and it is now the oldest";

    for (int i = 0; i < 3; ++i)
        rates.count (1);

    clock.advance (1000);
    EXPECT_FLOAT_EQ (rates.getHistory (1)[0], 3.0f);
    EXPECT_FLOAT_EQ (rates.getTotalHistory()[0], 3.0f);
    EXPECT_EQ (rates.getHistory (0)[0], 0.0f);
    // After 257 evaluations the write position has wrapped once: 257 - 256 = 1.
    EXPECT_EQ (rates.getHistory (1).getWriteIndex(), 1);
}

TEST_F (RateIndicatorTest, CountsFromReceiveThreadsAreNeitherLostNorCountedTwice)
{
    RateIndicator rates (clock, 2);
    constexpr int perThread = 20000;
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [&, t]
            {
                while (! go)
                    std::this_thread::yield();

                for (int i = 0; i < perThread; ++i)
                    rates.count (t % 2);
            });

    go = true;
    double total = 0.0;

    // Evaluating while the threads count: every count lands in exactly one period.
    for (int period = 0; period < 20; ++period)
    {
        clock.advance (1000);
        total += rates.getTotalRate();
    }

    for (auto& thread : threads)
        thread.join();

    // Collects what was counted after the twentieth evaluation. Each period lasts exactly one
    // second, so rates equal counts and their sum must be 4 * 20000 = 80000.
    clock.advance (1000);
    total += rates.getTotalRate();
    EXPECT_DOUBLE_EQ (total, 4.0 * perThread);
}
