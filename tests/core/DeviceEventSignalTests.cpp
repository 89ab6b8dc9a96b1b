#include "core/DeviceEventSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// An event queued after the device thread last looked for work, but before it
// went to sleep, finds nobody sleeping to wake: the thread must see it and not
// sleep, or the event waits out the whole idle wait.
TEST (DeviceEventSignal, AnEventQueuedBetweenThePassAndTheSleepEndsTheWaitAtOnce)
{
    const auto seen = DeviceEventSignal::getNumQueued();
    DeviceEventSignal::eventQueued();

    // The wait would outlast the test's time limit.
    EXPECT_TRUE (DeviceEventSignal::waitForEvents (3600 * 1000, seen));
}

TEST (DeviceEventSignal, NothingQueuedSinceThePassLetsTheThreadSleepItsTime)
{
    const auto seen = DeviceEventSignal::getNumQueued();
    EXPECT_FALSE (DeviceEventSignal::waitForEvents (1, seen));
}

// The waker takes no lock, so the race between a sleeper going to sleep and a
// waker finding it asleep must still never lose a wake-up: each of these
// sleeps would otherwise outlast the test's time limit.
TEST (DeviceEventSignal, EveryEventQueuedFromAnotherThreadEndsTheSleep)
{
    std::atomic<int> rounds { 0 };

    std::thread sleeper (
        [&]
        {
            for (int i = 0; i < 2000; ++i)
            {
                const auto seen = DeviceEventSignal::getNumQueued();
                rounds.store (i + 1);

                while (! DeviceEventSignal::waitForEvents (3600 * 1000, seen))
                {
                }
            }
        });

    for (int i = 1; i <= 2000; ++i)
    {
        while (rounds.load() < i)
            std::this_thread::yield();

        DeviceEventSignal::eventQueued();
    }

    sleeper.join();
}
