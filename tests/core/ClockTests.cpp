/*
 * Checks timers and delayed calls, both on a ManualClock that moves when advanced and on the
 * system clock. Counter notes the clock's reading at each callback and then runs a hook, with
 * which a test stops or restarts the timer from inside its own callback. Delayed calls belong to
 * an owner, a WaitingCalls or an Engine, and the use count of a captured shared_ptr shows when a
 * call that was not made has been let go.
 */
#include "core/Clock.h"
#include "core/Engine.h"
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
    explicit Counter (Clock& c) : ClockTimer (c), clock (c) {}

    void timerCallback() override
    {
        times.push_back (clock.getMillisecondCounter());
        if (onTick)
            onTick();
    }
    Clock& clock;
    std::vector<juce::uint32> times;
    std::function<void()> onTick;
};
} // namespace

TEST (ManualClock, TimersFireInTimeOrderInsideAdvance)
{
    ManualClock clock;
    const auto start = clock.getMillisecondCounter();
    Counter fast (clock), slow (clock);
    fast.startTimer (30);
    slow.startTimer (100);

    // Each callback must see the time it was due, 30, 60 and 90, and not the 99 the clock is
    // heading for.
    clock.advance (99);
    EXPECT_EQ (fast.times, std::vector<juce::uint32> ({ start + 30, start + 60, start + 90 }));
    EXPECT_TRUE (slow.times.empty());

    clock.advance (1);
    EXPECT_EQ (slow.times, std::vector<juce::uint32> ({ start + 100 }));
    EXPECT_EQ (clock.getMillisecondCounter(), start + 100);
}

TEST (ManualClock, StoppingAndRestartingFromACallback)
{
    ManualClock clock;
    Counter once (clock);
    once.onTick = [&] { once.stopTimer(); };
    once.startTimer (10);
    clock.advance (100);
    // A timer that ignored the stop from its own callback would have fired ten times.
    EXPECT_EQ (once.times.size(), 1u);
    EXPECT_FALSE (once.isTimerRunning());

    Counter restarted (clock);
    // The first callback, at 10, changes the interval to 50, so the next is due at 60 and a third
    // at 110, past the 70 advanced.
    restarted.onTick = [&] { restarted.startTimer (50); };
    restarted.startTimer (10);
    clock.advance (70);
    EXPECT_EQ (restarted.times.size(), 2u); // at 10 and 60
}

TEST (ManualClock, CallAfterDelayRunsOnce)
{
    ManualClock clock;
    WaitingCalls waiting;
    int calls = 0;
    waiting.callAfterDelay (clock, 250, [&] { ++calls; });
    clock.advance (249);
    EXPECT_EQ (calls, 0);
    clock.advance (1);
    EXPECT_EQ (calls, 1);
    clock.advance (1000);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (clock.getNumRunningTimers(), 0);
}

TEST (ManualClock, ACallStillWaitingWhenTheClockGoesIsReleasedUnmade)
{
    auto captured = std::make_shared<int> (0);

    {
        WaitingCalls waiting; // outlives the clock
        ManualClock clock;
        waiting.callAfterDelay (clock, 250, [captured] { ++*captured; });
        clock.advance (100);
        // One reference is the test's own, the other is held by the waiting call.
        EXPECT_EQ (captured.use_count(), 2);
    }

    EXPECT_EQ (captured.use_count(), 1);
    EXPECT_EQ (*captured, 0);
}

TEST (SystemClockTimer, CallsStillWaitingAtShutdownAreReleasedUnmade)
{
    auto captured = std::make_shared<int> (0);

    {
        WaitingCalls ending;
        Engine endingEngine (Engine::Options { .runsDeviceThread = false });
        ending.callAfterDelay (Clock::system(), 60000, [captured] { ++*captured; });
        endingEngine.callAfterDelay (60000, [captured] { ++*captured; });
        // The test, the call in WaitingCalls and the call in the engine hold one reference each.
        // Both owners end long before the 60 seconds are up.
        EXPECT_EQ (captured.use_count(), 3);
    }

    EXPECT_EQ (captured.use_count(), 1);
    EXPECT_EQ (*captured, 0);
}

TEST (ManualClock, AnEngineThatEndsDropsTheCallsMadeForItButNotThoseOfAnotherStillRunning)
{
    ManualClock clock; // both engines': their calls are told apart by engine, not by clock
    Engine running (Engine::Options { .runsDeviceThread = false, .clock = &clock });
    auto ending = std::make_unique<Engine> (Engine::Options { .runsDeviceThread = false, .clock = &clock });

    auto endingsCall = std::make_shared<int> (0);
    int runningsCalls = 0;
    ending->callAfterDelay (100, [endingsCall] { ++*endingsCall; });
    running.callAfterDelay (100, [&] { ++runningsCalls; });

    // The clock lives on, so only the end of the engine can release its call here.
    ending = nullptr;
    EXPECT_EQ (endingsCall.use_count(), 1) << "released unmade with its engine";

    clock.advance (100);
    EXPECT_EQ (*endingsCall, 0);
    EXPECT_EQ (runningsCalls, 1);
    EXPECT_EQ (clock.getNumRunningTimers(), 0);
}

TEST (ManualClock, DestroyedTimerNeverFires)
{
    ManualClock clock;
    {
        Counter gone (clock);
        gone.startTimer (10);
    }
    clock.advance (100);
    EXPECT_EQ (clock.getNumRunningTimers(), 0);
}

TEST (SystemClockTimer, FiresThroughTheFrameworkWhenNoManualClockIsInstalled)
{
    Counter timer (Clock::system());
    timer.onTick = [&] { timer.stopTimer(); };
    timer.startTimer (5);
    EXPECT_TRUE (testing_support::runMessageLoopUntil ([&] { return ! timer.times.empty(); }));
}

TEST (ManualClock, TimersStartedOnAnotherThreadWhileTheClockAdvances)
{
    // The device thread starts and stops timers while a test advances the clock:
    // under ThreadSanitizer an unguarded timer list is reported here.
    ManualClock clock;
    Counter ticking (clock);
    ticking.startTimer (1);
    std::atomic<bool> stop { false };
    std::atomic<int> rounds { 0 };

    std::thread other (
        [&]
        {
            // Created and destroyed on the other thread, so the clock's timer list is also changed
            // from there at both ends.
            Counter started (clock);

            while (! stop.load())
            {
                started.startTimer (5);
                started.stopTimer();
                rounds.fetch_add (1);
            }
        });

    // At least one step, however soon the other thread has done its rounds.
    do
        clock.advance (1);
    while (rounds.load() < 200);

    // The other thread loops until it sees this, so it must be set before the join or the join
    // would not return.
    stop = true;
    other.join();
    EXPECT_GT (ticking.times.size(), 0u);
    // Only ticking is left, as the other thread's timer went when its function returned.
    EXPECT_EQ (clock.getNumRunningTimers(), 1);
}
