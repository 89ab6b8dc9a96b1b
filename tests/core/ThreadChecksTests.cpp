// The checks compiled in, as a debug build has them, whatever this build is.
#undef KORVEL_THREAD_CHECKS
#define KORVEL_THREAD_CHECKS 1

#include "core/ThreadChecks.h"
#include "support/EngineTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace
{
void messageThreadOnly() { KORVEL_ASSERT_MESSAGE_THREAD; }
void deviceThreadOnly() { KORVEL_ASSERT_DEVICE_THREAD; }

/** What the checks wrote to the standard error stream while the function ran on a thread of its own. */
std::string reportOnOtherThread (void (*function)())
{
    testing::internal::CaptureStderr();
    std::thread other (function);
    other.join();
    return testing::internal::GetCapturedStderr();
}
} // namespace

TEST (ThreadChecks, AMessageThreadCallFromAnotherThreadIsNamedAndOneFromTheMessageThreadIsNot)
{
    EXPECT_TRUE (ThreadChecks::isMessageThread()) << "the test's own thread is the message thread";

    testing::internal::CaptureStderr();
    messageThreadOnly();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    EXPECT_THAT (reportOnOtherThread (&messageThreadOnly),
                 ::testing::HasSubstr ("Korvel: messageThreadOnly was called off the message thread.\n"));
}

TEST_F (DeviceThreadTest, DeviceThreadCodeIsCheckedAgainstTheRunningDeviceThread)
{
    EXPECT_FALSE (ThreadChecks::isDeviceThread()) << "the message thread is not the running device thread";
    EXPECT_THAT (reportOnOtherThread (&deviceThreadOnly),
                 ::testing::HasSubstr ("Korvel: deviceThreadOnly was called off the device thread.\n"));

    std::atomic<bool> onDeviceThread { false };
    manager().callOnDeviceThread ([&] { onDeviceThread = ThreadChecks::isDeviceThread(); });
    ASSERT_TRUE (waitForDeviceThread());
    EXPECT_TRUE (onDeviceThread.load());

    // Once the thread has stopped, what still runs runs on the thread that stops it.
    manager().shutdownTaskQueue();
    EXPECT_TRUE (ThreadChecks::isDeviceThread());
}

TEST_F (EngineTest, WhileATestStepsTheLoopItsThreadRunsDeviceThreadCode)
{
    bool checked = false;
    manager().callOnDeviceThread ([&] { checked = ThreadChecks::isDeviceThread(); });
    runDeviceThread();
    EXPECT_TRUE (checked);
}
