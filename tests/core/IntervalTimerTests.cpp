/*
 * Polls a timer by hand against a clock that moves only when told, and checks at which counter
 * values it ticks. The recorder notes the clock's counter at each tick, so a test can compare
 * exact moments or just their number. The first poll starts the interval and does not tick.
 */
#include "core/Clock.h"
#include "core/IntervalTimer.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder final : IntervalTimer
{
    Recorder (Clock& c, int interval) : IntervalTimer (interval), clock (c) {}
    bool tick() override
    {
        times.push_back (clock.getMillisecondCounter());
        return false;
    }
    Clock& clock;
    std::vector<juce::uint32> times;
};
} // namespace

TEST (IntervalTimer, PolledEveryMillisecondTicksOncePerInterval)
{
    ManualClock clock;
    Recorder timer (clock, 50);
    const auto start = clock.getMillisecondCounter();

    for (int ms = 0; ms <= 160; ++ms)
    {
        timer.update (clock);
        clock.advance (1);
    }

    EXPECT_EQ (timer.times, std::vector<juce::uint32> ({ start + 50, start + 100, start + 150 }));
}

TEST (IntervalTimer, LatePollDoesNotCatchUp)
{
    ManualClock clock;
    Recorder timer (clock, 10);
    timer.update (clock);
    clock.advance (35);
    timer.update (clock);
    timer.update (clock);
    // The interval runs anew from the late poll at 35 ms: 44 ms is past 40 but 9 ms on, so the
    // second tick waits for 45.
    clock.advance (9);
    timer.update (clock);
    EXPECT_EQ (timer.times.size(), 1u);
    clock.advance (1);
    timer.update (clock);
    EXPECT_EQ (timer.times.size(), 2u);
}

TEST (IntervalTimer, ElapsedTimeCountsAcrossACounterWrap)
{
    ManualClock clock;
    Recorder timer (clock, 10);
    clock.setMillisecondCounter (0xffffffffu - 4);
    timer.update (clock); // starts at 2^32 - 5

    clock.setMillisecondCounter (4); // 9 ms later, across the wrap
    timer.update (clock);
    EXPECT_TRUE (timer.times.empty());

    clock.setMillisecondCounter (5); // 10 ms later
    timer.update (clock);
    EXPECT_EQ (timer.times.size(), 1u);
}
