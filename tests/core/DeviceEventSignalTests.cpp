#include "core/DeviceEventSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// An event queued after the device thread last looked for work, but before it
// went to sleep, finds nobody sleeping to wake: the thread must see it and not
// sleep, or the event waits out the whole idle wait.
TEST (DeviceEventSignal, AnEventQueuedBetweenThePassAndTheSleepEndsTheWaitAtOnce)
{
    DeviceEventSignal signal;
    const auto seen = signal.getNumQueued();
    signal.eventQueued();

    // A wait that missed the event would sleep its whole time and report that nothing came.
    EXPECT_TRUE (signal.waitForEvents (30 * 1000, seen));
}

TEST (DeviceEventSignal, NothingQueuedSinceThePassLetsTheThreadSleepItsTime)
{
    DeviceEventSignal signal;
    const auto seen = signal.getNumQueued();
    EXPECT_FALSE (signal.waitForEvents (1, seen));
}

// The waker takes no lock, so the race between a sleeper going to sleep and a
// waker finding it asleep must still never lose a wake-up: a lost one leaves
// the sleeper asleep until its 10 seconds are out.
TEST (DeviceEventSignal, EveryEventQueuedFromAnotherThreadEndsTheSleep)
{
    DeviceEventSignal signal;
    std::atomic<int> rounds { 0 };
    std::atomic<int> lost { 0 };

    std::thread sleeper (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const auto seen = signal.getNumQueued();
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
                rounds.store (i + 1);
                bool woken = false;

                // A wait may end early without a wake-up; it then sleeps again for what is left.
                while (! (woken = signal.waitForEvents (10 * 1000, seen)) && std::chrono::steady_clock::now() < giveUp)
                {
                }

                lost += woken ? 0 : 1;
            }
        });

    for (int i = 1; i <= 2000; ++i)
    {
        while (rounds.load() < i)
            std::this_thread::yield();

        signal.eventQueued();
    }

    sleeper.join();
    EXPECT_EQ (lost, 0);
}

// Each engine has its own signal: events queued for one, batched or not, never
// end the sleep of the other's device thread, and never go out as its wake-ups.
TEST (DeviceEventSignal, EventsForOneSignalNeverWakeASleeperOnAnother)
{
    DeviceEventSignal mine, other;
    std::atomic<bool> asleep { false };
    std::atomic<bool> stop { false };
    bool woken = true;

    std::thread sleeper (
        [&]
        {
            const auto seen = other.getNumQueued();
            asleep = true;
            woken = other.waitForEvents (300, seen);
            stop = true;
        });

    while (! asleep.load())
        std::this_thread::yield();

    while (! stop.load())
    {
        mine.eventQueued();
        const DeviceEventSignal::Batch oneWake;
        mine.eventQueued();
        mine.wakeUp();
    }

    sleeper.join();
    EXPECT_FALSE (woken) << "the other signal's sleeper slept its whole time";
    EXPECT_EQ (other.getNumWakeUps(), 0u);
    EXPECT_EQ (other.getNumQueued(), 0u);
}

// A batch holds back the wake of the signal its thread queued for first; an
// event for another signal in the same batch is counted (and wakes) at once.
TEST (DeviceEventSignal, ABatchHoldsBackOneSignalsWakeAndLetsAnothersThrough)
{
    DeviceEventSignal first, second;

    {
        const DeviceEventSignal::Batch outer;
        first.eventQueued();

        {
            const DeviceEventSignal::Batch inner;
            first.eventQueued();
            second.eventQueued();
            second.eventQueued();
        }

        EXPECT_EQ (first.getNumQueued(), 0u) << "held until the outer batch ends";
        EXPECT_EQ (second.getNumQueued(), 2u);
    }

    EXPECT_EQ (first.getNumQueued(), 1u) << "one count for the whole batch";
    EXPECT_EQ (second.getNumQueued(), 2u);
}
