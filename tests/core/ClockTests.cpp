#include "core/Clock.h"
#include "core/WaitingCalls.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
struct Counter final : ClockTimer
{
    void timerCallback() override
    {
        times.push_back (Clock::get().getMillisecondCounter());
        if (onTick)
            onTick();
    }
    std::vector<juce::uint32> times;
    std::function<void()> onTick;
};
} // namespace

TEST (ManualClock, TimersFireInTimeOrderInsideAdvance)
{
    ScopedManualClock clock;
    const auto start = clock->getMillisecondCounter();
    Counter fast, slow;
    fast.startTimer (30);
    slow.startTimer (100);

    clock->advance (99);
    EXPECT_EQ (fast.times, std::vector<juce::uint32> ({ start + 30, start + 60, start + 90 }));
    EXPECT_TRUE (slow.times.empty());

    clock->advance (1);
    EXPECT_EQ (slow.times, std::vector<juce::uint32> ({ start + 100 }));
    EXPECT_EQ (clock->getMillisecondCounter(), start + 100);
}

TEST (ManualClock, StoppingAndRestartingFromACallback)
{
    ScopedManualClock clock;
    Counter once;
    once.onTick = [&] { once.stopTimer(); };
    once.startTimer (10);
    clock->advance (100);
    EXPECT_EQ (once.times.size(), 1u);
    EXPECT_FALSE (once.isTimerRunning());

    Counter restarted;
    restarted.onTick = [&] { restarted.startTimer (50); };
    restarted.startTimer (10);
    clock->advance (70);
    EXPECT_EQ (restarted.times.size(), 2u); // at 10 and 60
}

TEST (ManualClock, CallAfterDelayRunsOnce)
{
    ScopedManualClock clock;
    int calls = 0;
    ClockTimer::callAfterDelay (250, [&] { ++calls; });
    clock->advance (249);
    EXPECT_EQ (calls, 0);
    clock->advance (1);
    EXPECT_EQ (calls, 1);
    clock->advance (1000);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (clock->getNumRunningTimers(), 0);
}

TEST (ManualClock, ACallStillWaitingWhenTheClockGoesIsReleasedUnmade)
{
    auto captured = std::make_shared<int> (0);

    {
        ScopedManualClock clock;
        ClockTimer::callAfterDelay (250, [captured] { ++*captured; });
        clock->advance (100);
        EXPECT_EQ (captured.use_count(), 2);
    }

    EXPECT_EQ (captured.use_count(), 1);
    EXPECT_EQ (*captured, 0);
}

TEST (SystemClockTimer, CallsStillWaitingAtShutdownAreReleasedUnmade)
{
    auto captured = std::make_shared<int> (0);
    ClockTimer::callAfterDelay (60000, [captured] { ++*captured; });
    EXPECT_EQ (captured.use_count(), 2);

    releaseWaitingCalls();
    EXPECT_EQ (captured.use_count(), 1);
    EXPECT_EQ (*captured, 0);
}

TEST (ManualClock, DestroyedTimerNeverFires)
{
    ScopedManualClock clock;
    {
        Counter gone;
        gone.startTimer (10);
    }
    clock->advance (100);
    EXPECT_EQ (clock->getNumRunningTimers(), 0);
}

TEST (SystemClockTimer, FiresThroughTheFrameworkWhenNoManualClockIsInstalled)
{
    Counter timer;
    timer.onTick = [&] { timer.stopTimer(); };
    timer.startTimer (5);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! timer.times.empty(); }));
}

TEST (ManualClock, TimersStartedOnAnotherThreadWhileTheClockAdvances)
{
    // The device thread starts and stops timers while a test advances the clock:
    // under ThreadSanitizer an unguarded timer list is reported here.
    ScopedManualClock clock;
    Counter ticking;
    ticking.startTimer (1);
    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };

    std::thread other (
        [&]
        {
            Counter started;

            while (! stop.load())
            {
                started.startTimer (5);
                started.stopTimer();
                rounds.fetch_add (1);
            }
        });

    // At least one step, however soon the other thread has done its rounds.
    do
        clock->advance (1);
    while (rounds.load() < 200);

    stop = true;
    other.join();
    EXPECT_GT (ticking.times.size(), 0u);
    EXPECT_EQ (clock->getNumRunningTimers(), 1);
}
