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
    JobThread thread ("Removed");
    std::atomic<int> ran { 0 };

    // The jobs run in the order given: once a job added last has run, every job before it has run or was dropped.
    const auto everyJobBeforeHasEnded = [&thread]
    {
        std::promise<void> done;
        thread.addJob ([&] { done.set_value(); });
        return done.get_future().wait_for (std::chrono::seconds (60)) == std::future_status::ready;
    };

    // A removal with a limit drops the queued job at once, and says that the held one still runs.
    HeldJob held;
    thread.addJob (held.job());
    thread.addJob ([&] { ++ran; });
    held.began.get_future().wait();

    EXPECT_FALSE (thread.removeAllJobs (50));
    EXPECT_TRUE (thread.isBusy());
    held.gate.set_value();
    ASSERT_TRUE (everyJobBeforeHasEnded());
    EXPECT_TRUE (held.finished.load());
    EXPECT_EQ (ran.load(), 0) << "the job queued before the removal ran after it";

    // Without a limit it returns once the running job has ended. The job is let go only after a moment in which a
    // removal that did not wait would have returned.
    HeldJob second;
    thread.addJob (second.job());
    second.began.get_future().wait();
    std::promise<bool> finishedAtReturn;
    auto returned = finishedAtReturn.get_future();

    std::thread remover (
        [&]
        {
            const auto none = thread.removeAllJobs();
            finishedAtReturn.set_value (none && second.finished.load());
        });

    returned.wait_for (std::chrono::milliseconds (200));
    second.gate.set_value();
    remover.join();
    EXPECT_TRUE (returned.get()) << "the removal returned before the running job ended";

    // The thread goes on taking jobs.
    EXPECT_TRUE (everyJobBeforeHasEnded());
}
