#include "core/SafeDeleter.h"
#include "core/SafeFileWrite.h"
#include "core/ThreadChecks.h"
#include "engine/KorvelEngine.h"
#include "platform/FileSystemReads.h"
#include "support/EngineTest.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace
{
void runOnOtherThread (const std::function<void()>& function)
{
    std::thread other (function);
    other.join();
}

/** What the checks wrote to the standard error stream while the function ran on a thread of its own. */
std::string reportOnOtherThread (const std::function<void()>& function)
{
    testing::internal::CaptureStderr();
    runOnOtherThread (function);
    return testing::internal::GetCapturedStderr();
}
} // namespace

TEST (ThreadChecks, TheTestBuildChecksTheThreadRules)
{
    EXPECT_EQ (KORVEL_THREAD_CHECKS, 1)
        << "this build leaves the thread checks out: it was configured with -DKORVEL_THREAD_CHECKS=OFF";
}

TEST (ThreadChecks, AMessageThreadMethodCalledFromAnotherThreadFailsTheTestThatCalledIt)
{
    KorvelEngine engine;
    auto* deleter = engine.find<SafeDeleter>();
    ASSERT_NE (deleter, nullptr);

    // Called where it belongs, nothing is said.
    testing::internal::CaptureStderr();
    deleter->scheduleForDeletion (nullptr);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    std::string said;
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (
        said = reportOnOtherThread ([deleter] { deleter->scheduleForDeletion (nullptr); }),
        "scheduleForDeletion was called off the message thread.");
    EXPECT_THAT (said, ::testing::HasSubstr ("Korvel: scheduleForDeletion was called off the message thread.\n"));
}

TEST (ThreadChecks, AnotherRuleBrokenFailsTheTestThatBrokeItAndSaysWhichRule)
{
    const auto checkSums = [] (int sum) { KORVEL_ASSERT_RULE (sum == 2, "one and one make two."); };

    testing::internal::CaptureStderr();
    checkSums (2);
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    EXPECT_NONFATAL_FAILURE (checkSums (3), "broke a rule: one and one make two.");
    EXPECT_THAT (testing::internal::GetCapturedStderr(),
                 ::testing::HasSubstr ("Korvel: operator() broke a rule: one and one make two.\n"));
}

TEST (ThreadChecks, WithoutAHandlerABrokenRuleEndsTheProgram)
{
    // The built program installs no handler: a broken rule there must not pass for a message on its error stream.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_DEATH (
        {
            ThreadChecks::setFailedCheckHandler (nullptr);
            KorvelEngine engine;
            auto& deleter = engine.deleter();
            runOnOtherThread ([&deleter] { deleter.scheduleForDeletion (nullptr); });
        },
        "Korvel: scheduleForDeletion was called off the message thread.");
}

TEST (ThreadChecks, AFileReadOrWrittenByAMessageOnTheMessageThreadFailsTheTestUnlessItSaysWhy)
{
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("notes")); // the test's own call, outside the message loop

    const std::function<void()> read = [file] { FileSystemReads::readWholeFile (file); };
    const std::function<void()> write = [file] { writeFileSafely ("new", 3, file); };

    for (const auto& fileWork : { read, write })
    {
        juce::MessageManager::callAsync (fileWork);
        testing::internal::CaptureStderr();
        EXPECT_NONFATAL_FAILURE (testing_support::pumpMessages(),
                                 "broke a rule: files are read and written off the message thread");
        testing::internal::GetCapturedStderr();
    }

    // On another thread, or where the message thread says why it still does so: nothing is said.
    testing::internal::CaptureStderr();
    runOnOtherThread (read);
    runOnOtherThread (write);
    juce::MessageManager::callAsync (
        [read, write]
        {
            const ThreadChecks::MessageThreadFileWork saidWhy;
            read();
            write();
        });
    testing_support::pumpMessages();
    EXPECT_EQ (testing::internal::GetCapturedStderr(), "");
}

TEST (ThreadChecks, AFileReadOnTheMessageThreadIsSaidInAPerformersProgramAndEndsOneToldToBeStrict)
{
    // A process of its own for each, with no test's handler: as the program runs.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    testing_support::TemporaryFolder folder;
    const auto file = folder.getChildFile ("notes.txt");
    ASSERT_TRUE (file.replaceWithText ("notes"));

    const auto readInTheLoop = [&file]
    {
        ThreadChecks::setFailedCheckHandler (nullptr);
        const ThreadChecks::MessageThreadFileWork::Dispatching asAMessage;
        return FileSystemReads::readWholeFile (file).bytes.getSize();
    };

    // A performer's program goes on, with the read made: an end would lose the unsaved edits.
    EXPECT_EXIT (
        {
            ::unsetenv ("KORVEL_STRICT_FILE_CHECKS");
            std::exit (readInTheLoop() == 5 ? 0 : 1);
        },
        testing::ExitedWithCode (0), "read or wrote a file on the message thread");

    // One told to be strict, as the end-to-end tests tell the program they start, ends where it was done.
    EXPECT_DEATH (
        {
            ::setenv ("KORVEL_STRICT_FILE_CHECKS", "1", 1);
            readInTheLoop();
            std::exit (0);
        },
        "broke a rule: files are read and written off the message thread");
}

TEST_F (DeviceThreadTest, DeviceThreadCodeIsCheckedAgainstTheRunningDeviceThread)
{
    auto& thread = manager().getDeviceThread();
    EXPECT_FALSE (ThreadChecks::isDeviceThread (thread)) << "the message thread is not the running device thread";

    // The device thread's timer list is its own.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (runOnOtherThread ([this] { manager().addIntervalTimer (nullptr); }),
                                            "addIntervalTimer was called off the device thread.");

    std::atomic<bool> onDeviceThread { false };
    manager().callOnDeviceThread ([&] { onDeviceThread = ThreadChecks::isDeviceThread (thread); });
    ASSERT_TRUE (waitForDeviceThread());
    EXPECT_TRUE (onDeviceThread.load());

    // Once the thread has stopped, what still runs runs on the thread that stops it.
    manager().shutdownTaskQueue();
    EXPECT_TRUE (ThreadChecks::isDeviceThread (thread));
}

TEST_F (EngineTest, WhileATestStepsTheLoopItsThreadRunsDeviceThreadCode)
{
    bool checked = false;
    manager().callOnDeviceThread ([&] { checked = ThreadChecks::isDeviceThread (manager().getDeviceThread()); });
    runDeviceThread();
    EXPECT_TRUE (checked);
}

TEST (ThreadChecks, EachEngineRunsItsDeviceThreadCodeOnItsOwnThreadAndNotOnAnotherEngines)
{
    KorvelEngine first (Engine::Options { .runsDeviceThread = true });
    KorvelEngine second (Engine::Options { .runsDeviceThread = true });
    auto& firstThread = first.devices().getDeviceThread();
    auto& secondThread = second.devices().getDeviceThread();

    for (auto* thread : { &firstThread, &secondThread })
        EXPECT_FALSE (ThreadChecks::isDeviceThread (*thread)) << "the message thread is neither engine's device thread";

    for (auto [engine, own, other] :
         { std::tuple { &first, &firstThread, &secondThread }, std::tuple { &second, &secondThread, &firstThread } })
    {
        auto done = std::make_shared<juce::WaitableEvent>();
        std::atomic<bool> checked { false }, otherChecked { true }, onItsOwnThread { false };

        engine->postToDeviceThread (
            [&, done, own = own, other = other, devices = &engine->devices()]
            {
                checked = ThreadChecks::isDeviceThread (*own);
                otherChecked = ThreadChecks::isDeviceThread (*other);
                onItsOwnThread = devices->isThisTheDeviceThread();
                done->signal();
            });

        ASSERT_TRUE (done->wait (5000));
        EXPECT_TRUE (checked.load());
        EXPECT_FALSE (otherChecked.load()) << "one engine's device thread is not the other's";
        EXPECT_TRUE (onItsOwnThread.load()) << "a task goes to the thread of the engine it was posted to";
    }

    // One engine's device-thread code called on the other engine's device thread is named.
    EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS (
        {
            auto done = std::make_shared<juce::WaitableEvent>();
            first.postToDeviceThread (
                [&second, done]
                {
                    second.devices().addIntervalTimer (nullptr);
                    done->signal();
                });
            done->wait (5000);
        },
        "addIntervalTimer was called off the device thread.");

    // One engine's thread stopping leaves the other's rule in force; a stopped thread's code may run anywhere.
    first.devices().shutdownTaskQueue();
    EXPECT_TRUE (ThreadChecks::isDeviceThread (firstThread));
    EXPECT_FALSE (ThreadChecks::isDeviceThread (secondThread));
    second.devices().shutdownTaskQueue();
    EXPECT_TRUE (ThreadChecks::isDeviceThread (secondThread));
}
