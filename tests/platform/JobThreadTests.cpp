#include "platform/JobThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace
{
/** A job that says it began, then holds its thread until the gate opens, as a job waiting on the network does. */
struct HeldJob
{
    std::promise<void> began, gate;
    std::shared_future<void> opened { gate.get_future().share() };
    std::atomic<bool> finished { false };

    std::function<void()> job()
    {
        return [this]
        {
            began.set_value();
            opened.wait();
            finished = true;
        };
    }
};

/** Well past the limits the framework's own thread pool allows a job (500 ms) before it kills the thread. */
constexpr auto longerThanAnyLimit = std::chrono::milliseconds (1500);
} // namespace

TEST (JobThread, ItsEndWaitsForTheRunningJobHoweverLongItTakesAndDropsTheQueuedOnes)
{
    HeldJob held;
    std::atomic<bool> queuedRan { false }, ended { false };
    auto thread = std::make_unique<JobThread> ("Held");
    thread->addJob (held.job());
    thread->addJob ([&] { queuedRan = true; });
    held.began.get_future().wait();

    std::thread closer (
        [&]
        {
            thread.reset();
            ended = true;
        });

    std::this_thread::sleep_for (longerThanAnyLimit);
    EXPECT_FALSE (ended.load()) << "the end did not wait for the job";
    held.gate.set_value();
    closer.join();

    EXPECT_TRUE (held.finished.load());
    EXPECT_FALSE (queuedRan.load());
}

TEST (JobThread, AJobLeftRunningEndsByItselfAfterItsThreadObjectIsGone)
{
    auto held = std::make_shared<HeldJob>();
    auto thread = std::make_unique<JobThread> ("Left", JobThread::AtEnd::leaveIt);
    thread->addJob ([held] { held->job()(); });
    held->began.get_future().wait();

    thread.reset(); // returns with the job still held
    EXPECT_FALSE (held->finished.load());

    held->gate.set_value();

    for (int i = 0; i < 2000 && ! held->finished.load(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    EXPECT_TRUE (held->finished.load());
}

TEST (JobThread, RemovingTheJobsDropsTheQueuedOnesAndWaitsForTheRunningOneAsLongAsAsked)
{
    HeldJob held;
    std::atomic<int> ran { 0 };
    JobThread thread ("Removed");
    thread.addJob (held.job());
    thread.addJob ([&] { ++ran; });
    held.began.get_future().wait();

    EXPECT_FALSE (thread.removeAllJobs (50));
    EXPECT_TRUE (thread.isBusy());
    held.gate.set_value();
    EXPECT_TRUE (thread.removeAllJobs());
    EXPECT_TRUE (held.finished.load());
    EXPECT_EQ (ran.load(), 0);

    // The thread goes on taking jobs.
    std::promise<void> later;
    thread.addJob ([&] { later.set_value(); });
    EXPECT_EQ (later.get_future().wait_for (std::chrono::seconds (60)), std::future_status::ready);
}
