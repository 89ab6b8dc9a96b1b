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
    const auto seen = DeviceEventSignal::getNumQueued();
    DeviceEventSignal::eventQueued();

    // A wait that missed the event would sleep its whole time and report that nothing came.
    EXPECT_TRUE (DeviceEventSignal::waitForEvents (30 * 1000, seen));
}

TEST (DeviceEventSignal, NothingQueuedSinceThePassLetsTheThreadSleepItsTime)
{
    const auto seen = DeviceEventSignal::getNumQueued();
    EXPECT_FALSE (DeviceEventSignal::waitForEvents (1, seen));
}

// The waker takes no lock, so the race between a sleeper going to sleep and a
// waker finding it asleep must still never lose a wake-up: a lost one leaves
// the sleeper asleep until its 10 seconds are out.
TEST (DeviceEventSignal, EveryEventQueuedFromAnotherThreadEndsTheSleep)
{
    std::atomic<int> rounds { 0 };
    std::atomic<int> lost { 0 };

    std::thread sleeper (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const auto seen = DeviceEventSignal::getNumQueued();
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (10);
                rounds.store (i + 1);
                bool woken = false;

                // A wait may end early without a wake-up; it then sleeps again for what is left.
                while (! (woken = DeviceEventSignal::waitForEvents (10 * 1000, seen)) &&
                       std::chrono::steady_clock::now() < giveUp)
                {
                }

                lost += woken ? 0 : 1;
            }
        });

    for (int i = 1; i <= 2000; ++i)
    {
        while (rounds.load() < i)
            std::this_thread::yield();

        DeviceEventSignal::eventQueued();
    }

    sleeper.join();
    EXPECT_EQ (lost, 0);
}
