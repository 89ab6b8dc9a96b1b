#include "platform/TerminationRequests.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
bool handledByDefault (int signal)
{
    struct sigaction current
    {
    };
    sigaction (signal, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

/** Sends SIGINT to the process and waits (a bounded while) for a thread to have taken it; safe in a signal handler. */
extern "C" void sendSigintAndWaitForItToBeTaken (int)
{
    ::kill (::getpid(), SIGINT);
    timespec start {}, now {};
    ::clock_gettime (CLOCK_MONOTONIC, &start);

    do
    {
        if (handledByDefault (SIGINT))
            return;

        ::clock_gettime (CLOCK_MONOTONIC, &now);
    } while (now.tv_sec - start.tv_sec < 10);
}

/**
    SIGTERM delivered to this thread, and before its handler's first step, SIGINT sent and taken by any thread:
    SIGWINCH, pending with SIGTERM when they are unblocked together, is delivered after it, so that its handler
    runs first, in front of SIGTERM's, and sends SIGINT. Returns only when the program goes on.
*/
void sigintWhileSigtermIsBeingDelivered()
{
    sigset_t held;
    sigemptyset (&held);

    for (const auto signal : { SIGTERM, SIGINT, SIGHUP, SIGWINCH })
        sigaddset (&held, signal);

    pthread_sigmask (SIG_BLOCK, &held, nullptr);
    TerminationRequests requests ([] {});

    struct sigaction inFront
    {
    };
    inFront.sa_handler = sendSigintAndWaitForItToBeTaken;
    sigemptyset (&inFront.sa_mask);
    sigaction (SIGWINCH, &inFront, nullptr);

    // Another thread that may take SIGINT while this one cannot.
    std::atomic<bool> ready { false }, done { false };
    std::thread other (
        [&]
        {
            sigset_t sigint;
            sigemptyset (&sigint);
            sigaddset (&sigint, SIGINT);
            pthread_sigmask (SIG_UNBLOCK, &sigint, nullptr);
            ready = true;

            while (! done)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

    while (! ready)
        std::this_thread::yield();

    ::kill (::getpid(), SIGTERM);
    ::kill (::getpid(), SIGWINCH);

    sigset_t delivered;
    sigemptyset (&delivered);
    sigaddset (&delivered, SIGTERM);
    sigaddset (&delivered, SIGWINCH);
    pthread_sigmask (SIG_UNBLOCK, &delivered, nullptr);

    done = true;
    other.join();
}
/** Whether a signal sent to the process waits for a thread to take it, as the system lists it. */
bool pending (int signal)
{
    const auto status = juce::File ("/proc/self/status").loadFileAsString();
    juce::uint64 bits = 0;

    for (const auto& line : juce::StringArray::fromLines (status))
        if (line.startsWith ("ShdPnd:") || line.startsWith ("SigPnd:"))
            bits |= (juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getHexValue64();

    return ((bits >> (signal - 1)) & 1) != 0;
}

/** The steady clock's time in nanoseconds, the same in every process of the machine. */
std::int64_t steadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/**
    SIGTERM taken, then, while a file is written under a hold-off, SIGINT sent and taken by another thread; the
    file is finished once SIGINT is taken, unless finishing is left out. The steady clock's time just before
    SIGINT is written to sentAt. Returns only when the program goes on.
*/
void sigintWhileAFileIsWritten (const juce::File& finished, bool finish, const juce::File& sentAt)
{
    TerminationRequests requests ([] {});
    std::raise (SIGTERM);

    std::atomic<bool> done { false };
    std::thread other (
        [&]
        {
            while (! done)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        });

    {
        const TerminationRequests::HoldOff writing;
        sentAt.replaceWithText (juce::String (steadyNowNs()));
        ::kill (::getpid(), SIGINT);

        for (int i = 0; i < 10000 && pending (SIGINT); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        // A little longer than the hold-off's limit, where the file is not finished.
        for (int i = 0; i < (finish ? 0 : 5); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (TerminationRequests::holdOffLimitMs));

        if (finish)
            finished.replaceWithText ("finished");
    }

    done = true;
    other.join();
}
} // namespace

TEST (TerminationRequests, EachSignalBecomesACallOnTheMessageThreadAndTheNextOfAnyKindEndsTheProgram)
{
    // SIGHUP: the terminal the program was started from has closed.
    const int requests[] = { SIGTERM, SIGINT, SIGHUP };

    for (const auto signal : requests)
    {
        int calls = 0;
        bool onMessageThread = false;

        {
            TerminationRequests taken (
                [&]
                {
                    ++calls;
                    onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
                });

            for (const auto other : requests)
                EXPECT_FALSE (handledByDefault (other)) << other;

            ASSERT_EQ (std::raise (signal), 0);
            ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return calls > 0; })) << signal;
            testing_support::pumpMessages();
            EXPECT_EQ (calls, 1) << signal;
            EXPECT_TRUE (onMessageThread) << signal;

            // Ctrl+C after SIGTERM, say, while the program is still closing.
            for (const auto next : requests)
                EXPECT_TRUE (handledByDefault (next))
                    << "after " << signal << ", " << next << " ends the program at once";
        }

        for (const auto other : requests)
            EXPECT_TRUE (handledByDefault (other)) << other;
    }
}

TEST (TerminationRequests, ASignalStartedIgnoredStaysIgnored)
{
    const auto previous = std::signal (SIGINT, SIG_IGN);

    {
        int calls = 0;
        TerminationRequests requests ([&] { ++calls; });
        ASSERT_EQ (std::raise (SIGINT), 0);
        testing_support::pumpMessages();
        EXPECT_EQ (calls, 0);
        EXPECT_FALSE (handledByDefault (SIGTERM)) << "the other is taken";
    }

    struct sigaction current
    {
    };
    sigaction (SIGINT, nullptr, &current);
    EXPECT_EQ (current.sa_handler, SIG_IGN);
    std::signal (SIGINT, previous);
}

TEST (TerminationRequests, ASecondRequestEndsTheProgramWhicheverThreadTakesItAndHoweverCloseItComes)
{
    // A process of its own, started afresh: the signals end it, or it goes on.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto endedByARequest = [] (int status)
    { return WIFSIGNALED (status) && (WTERMSIG (status) == SIGTERM || WTERMSIG (status) == SIGINT); };

    EXPECT_EXIT (
        {
            sigintWhileSigtermIsBeingDelivered();
            std::_Exit (0);
        },
        endedByARequest, "")
        << "SIGINT that came while SIGTERM was being taken was taken as a first request";
}

TEST (TerminationRequests, ASecondRequestWhileAFileIsWrittenEndsTheProgramOnceTheFileIsFinishedOrAfterALimit)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's runtime takes each signal and hands it on at moments of its own, so when "
                    "a request reaches the handler, beside the writing thread's blocked signals, is not the program's";
#endif

    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // The process that runs a statement runs this test anew: it finds the file named by the one that started it.
    constexpr const char* named = "KORVEL_TEST_FINISHED_FILE";

    if (std::getenv (named) == nullptr)
        setenv (named, juce::File::createTempFile ("finished").getFullPathName().toRawUTF8(), 1);

    const juce::File finished (std::getenv (named));
    const auto sentAt = finished.withFileExtension ("sent");
    finished.deleteFile();

    EXPECT_EXIT (
        {
            sigintWhileAFileIsWritten (finished, true, sentAt);
            std::_Exit (0);
        },
        ::testing::KilledBySignal (SIGINT), "");
    EXPECT_TRUE (finished.existsAsFile()) << "the program ended before the file was finished";
    finished.deleteFile();

    // A file that never gets finished holds the end up for the limit only: the writer would hold it five times as
    // long. Timed from SIGINT, so that the start of the process that runs the statement does not count.
    sentAt.deleteFile();
    EXPECT_EXIT (
        {
            sigintWhileAFileIsWritten (finished, false, sentAt);
            std::_Exit (0);
        },
        ::testing::KilledBySignal (SIGINT), "");
    const auto heldMs = (steadyNowNs() - sentAt.loadFileAsString().getLargeIntValue()) / 1000000;
    sentAt.deleteFile();
    EXPECT_GE (heldMs, TerminationRequests::holdOffLimitMs) << "the end did not wait for the file";
    EXPECT_LT (heldMs, 3 * TerminationRequests::holdOffLimitMs) << "the end waited for the file beyond the limit";
}
