/*
 * Runs jobs through FileWork on their folders' threads and watches the effects from the test
 * thread. As the jobs run elsewhere, each test polls with waitUntil before it checks their
 * results. Three tests park a job on a promise, which occupies that folder's thread until the test
 * sets the value.
 */
#include "platform/FileWork.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace
{
/** Waits, without the message loop, until the condition holds; false when it did not within the time-out. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) testing_support::scaledTimeout (timeoutMs);

    // The condition comes before the deadline, so it is evaluated at least once, even with a
    // time-out of 0.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (5);
    }

    return true;
}
} // namespace

TEST (FileWork, AFoldersThreadEndsOnceIdleAndANewJobThereMakesAnother)
{
    testing_support::TemporaryFolder root;
    FileWork work (50);
    std::atomic<int> ran { 0 };

    // A program that touched a hundred folders keeps no thread for any of them once their work is done.
    for (int i = 0; i < 100; ++i)
        work.run (root.getChildFile ("folder " + juce::String (i)), [&ran] { ++ran; });

    ASSERT_TRUE (waitUntil ([&] { return ran == 100 && ! work.isBusy(); }));
    // Awaited apart from the jobs' end, because a thread may outlive its last job for a while.
    ASSERT_TRUE (waitUntil ([&] { return work.getNumThreads() == 0; })) << work.getNumThreads() << " threads left";

    // Work on a folder whose thread has gone runs on a new one, in the order given.
    std::vector<int> order;
    std::mutex lock;

    for (int i = 0; i < 3; ++i)
        work.run (root.getChildFile ("folder 7"),
                  [&, i]
                  {
                      const std::lock_guard<std::mutex> l (lock);
                      order.push_back (i);
                  });

    ASSERT_TRUE (waitUntil ([&] { return ! work.isBusy(); }));
    // Read without the lock: this relies on isBusy() turning false only after the last job has
    // ended.
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2 }));
}

TEST (FileWork, AFolderWhoseJobHangsKeepsItsThreadWhileTheOthersEnd)
{
    testing_support::TemporaryFolder root;
    FileWork work (50);
    // Declared after work, so destroyed before it: if an assertion leaves the test early, the
    // abandoned promise makes the future ready and lets the job go.
    std::promise<void> answer;
    work.run (root.getChildFile ("share"), [held = answer.get_future().share()] { held.wait(); });
    work.run (root.getChildFile ("local"), [] {});

    ASSERT_TRUE (waitUntil ([&] { return work.getNumThreads() == 1; }));
    EXPECT_TRUE (work.isBusy());

    answer.set_value();
    ASSERT_TRUE (waitUntil ([&] { return work.getNumThreads() == 0 && ! work.isBusy(); }));
}

TEST (FileWork, AKeyedJobAskedForAgainWhileItWaitsOrRunsRunsOnce)
{
    testing_support::TemporaryFolder root;
    FileWork work;
    std::promise<void> answer;
    work.run (root.get(), [held = answer.get_future().share()] { held.wait(); });

    std::atomic<int> opened { 0 }, other { 0 };
    int queued = 0;

    // The held job keeps the first request waiting, so the other 299 find its key pending and
    // return false, which leaves queued at 1.
    for (int i = 0; i < 300; ++i)
        queued += work.runUnlessPending (root.get(), "open a", [&opened] { ++opened; }) ? 1 : 0;

    EXPECT_TRUE (work.runUnlessPending (root.get(), "open b", [&other] { ++other; }));
    EXPECT_EQ (queued, 1);

    answer.set_value();
    ASSERT_TRUE (waitUntil ([&] { return ! work.isBusy(); }));
    EXPECT_EQ (opened.load(), 1);
    EXPECT_EQ (other.load(), 1);

    // Once it has run, it is asked for anew.
    EXPECT_TRUE (work.runUnlessPending (root.get(), "open a", [&opened] { ++opened; }));
    ASSERT_TRUE (waitUntil ([&] { return ! work.isBusy(); }));
    EXPECT_EQ (opened.load(), 2);
}

TEST (FileWork, ItsEndDropsTheQueuedJobsAndLeavesTheRunningOneToFinish)
{
    testing_support::TemporaryFolder root;
    auto work = std::make_unique<FileWork>();
    std::promise<void> answer, began;
    std::atomic<bool> finished { false }, queuedRan { false };
    work->run (root.get(),
               [&, held = answer.get_future().share()]
               {
                   began.set_value();
                   held.wait();
                   finished = true;
               });
    work->run (root.get(), [&queuedRan] { queuedRan = true; });
    // Without this wait the first job might still be queued at the reset and be dropped, and
    // finished would never be set.
    began.get_future().wait();

    work.reset(); // does not wait for the job that hangs
    // Only this line lets the job go, so a destructor that waited for it would never return to get
    // here.
    answer.set_value();
    ASSERT_TRUE (waitUntil ([&] { return finished.load(); }));
    EXPECT_FALSE (queuedRan.load());
}
