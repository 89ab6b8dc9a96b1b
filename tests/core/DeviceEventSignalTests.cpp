#include "core/DeviceEventSignal.h"

#include <gtest/gtest.h>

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
