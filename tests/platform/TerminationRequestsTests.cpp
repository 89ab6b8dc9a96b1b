#include "platform/TerminationRequests.h"
#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace
{
/** Sends the signal to the process, as the system and other programs send one, and waits for it to be taken. */
void sendAndWait (int signal)
{
    const auto before = TerminationRequests::getSignalsTaken();
    ::kill (::getpid(), signal);

    for (int i = 0; i < 10000 && TerminationRequests::getSignalsTaken() == before; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** Sends SIGINT to the process and waits (a bounded while) for a thread to have taken it; safe in a signal handler. */
extern "C" void sendSigintAndWaitForItToBeTaken (int)
{
    ::kill (::getpid(), SIGINT);
    timespec start {}, now {};
    ::clock_gettime (CLOCK_MONOTONIC, &start);

    do
    {
        if (TerminationRequests::isRequested())
            return;

        ::clock_gettime (CLOCK_MONOTONIC, &now);
    } while (now.tv_sec - start.tv_sec < 10);
}

/**
    SIGTERM delivered to this thread, and before its handler's first step, SIGINT sent and taken by any thread:
    SIGWINCH, pending with SIGTERM when they are unblocked together, is delivered after it, so that its handler
    runs first, in front of SIGTERM's, and sends SIGINT. Returns, only when the program goes on, how many calls
    the requests made on the message thread.
*/
int sigintWhileSigtermIsBeingDelivered()
{
    sigset_t held;
    sigemptyset (&held);

    for (const auto signal : { SIGTERM, SIGINT, SIGHUP, SIGWINCH })
        sigaddset (&held, signal);

    pthread_sigmask (SIG_BLOCK, &held, nullptr);
    int calls = 0;
    TerminationRequests requests ([&calls] { ++calls; });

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
    testing_support::runMessageLoopUntil ([&] { return calls > 0; }, 30000);
    testing_support::pumpMessages();
    return calls;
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

// The time the handler of requests reads in a test that sets it.
std::atomic<long long> manualNs { 1000000000LL };

long long manualClock() noexcept { return manualNs.load(); }

void advanceMs (long long ms) { manualNs += ms * 1000000LL; }

/**
    SIGINT taken, then, a second later by the handler's clock and while a file
    is written under a hold-off, SIGINT again, sent and taken by another
    thread; the file is finished once the second is taken, unless finishing is
    left out. The steady clock's time just before the second is written to
    sentAt. Returns only when the program goes on.
*/
void sigintAgainWhileAFileIsWritten (const juce::File& finished, bool finish, const juce::File& sentAt)
{
    TerminationRequests requests ([] {});
    TerminationRequests::useClock (manualClock);
    sendAndWait (SIGINT);
    advanceMs (TerminationRequests::insistAfterMs);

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

    // The signal thread ends the program once the file is finished, a moment later on a loaded machine: this waits
    // for it a bounded while rather than ending first.
    for (int i = 0; i < 10000; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/**
    Waits as a call that never returns would, in the open of a named pipe that
    nobody writes to; ten seconds later, far past the bounds the tests give
    (and soon enough for a fault to fail the test at once), the process ends
    with code notEnded all the same.
*/
[[noreturn]] void waitForGood (const juce::File& pipe, int notEnded)
{
    ::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600);
    std::thread (
        [notEnded]
        {
            std::this_thread::sleep_for (std::chrono::seconds (10));
            std::_Exit (notEnded);
        })
        .detach();

    for (;;)
        ::open (pipe.getFullPathName().toRawUTF8(), O_RDONLY);
}

// What keeps the program from ending besides a hold-off, as a glove's firmware being written does.
std::atomic<bool> keepsWorking { false };

bool isKeepingWork() { return keepsWorking.load(); }
} // namespace

TEST (TerminationRequests, EachSignalBecomesOneCallOnTheMessageThreadAndTheOthersAfterItChangeNothing)
{
    // SIGHUP: the terminal the program was started from has closed.
    const int requests[] = { SIGTERM, SIGINT, SIGHUP };

    for (const auto signal : requests)
    {
        int calls = 0;
        bool onMessageThread = false;

        TerminationRequests taken (
            [&]
            {
                ++calls;
                onMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            });

        EXPECT_FALSE (TerminationRequests::isRequested());
        sendAndWait (signal);
        EXPECT_TRUE (TerminationRequests::isRequested());
        ASSERT_TRUE (testing_support::runMessageLoopUntil ([&] { return calls > 0; })) << signal;
        testing_support::pumpMessages();
        EXPECT_EQ (calls, 1) << signal;
        EXPECT_TRUE (onMessageThread) << signal;

        // A request said again (a logout's SIGHUP after its SIGTERM) is taken, and ends nothing: the test goes on.
        for (const auto next : requests)
            if (next != SIGINT)
                sendAndWait (next);

        testing_support::pumpMessages();
        EXPECT_EQ (calls, 1) << signal;
    }
}

TEST (TerminationRequests, TheSignalThreadTakesARequestWhileTheMainThreadIsHeldInACallThatSignalsCannotInterrupt)
{
    // A process of its own, started afresh: its main thread blocks the signals from the start, as the program's does.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    constexpr int taken = 3, notTaken = 4;

    // The main thread waits in vfork until the child ends, a wait that only a signal that kills wakes: a handler
    // would run on it only after. The request is taken at once all the same, and the child is ended then.
    EXPECT_EXIT (
        {
            TerminationRequests::takeSignals();
            TerminationRequests requests ([] {});
            std::atomic<bool> seen { false };
            std::thread asker (
                [&seen]
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                    ::kill (::getpid(), SIGTERM);

                    for (int i = 0; i < 5000 && ! TerminationRequests::isRequested(); ++i)
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));

                    seen = TerminationRequests::isRequested();
                    std::_Exit (seen ? taken : notTaken);
                });

            // The child waits for the test's process to end (its end of the pipe closes then), and ends with it.
            int ended[2];

            if (::pipe (ended) != 0)
                std::_Exit (notTaken);

            if (::vfork() == 0)
            {
                char none = 0;
                ::syscall (SYS_close, ended[1]);
                ::syscall (SYS_read, ended[0], &none, 1);
                ::_exit (0);
            }

            asker.join();
            std::_Exit (notTaken);
        },
        ::testing::ExitedWithCode (taken), "");
}

TEST (TerminationRequests, ASecondRequestEndsTheProgramOnlyWhenCtrlCIsPressedAgainASecondOrMoreAfterTheFirst)
{
    // A process of its own, started afresh: the second request ends it, or it goes on.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    const struct
    {
        const char* what;
        int first, second;
        int laterMs; // by the handler's clock
        bool ends;
    } cases[] = {
        { "a logout's pair", SIGTERM, SIGHUP, 0, false },
        { "a logout's pair the other way round", SIGHUP, SIGTERM, 0, false },
        { "another kind, however late", SIGTERM, SIGINT, 5000, false },
        { "Ctrl+C twice within the first second", SIGINT, SIGINT, TerminationRequests::insistAfterMs - 1, false },
        { "Ctrl+C again after the first second", SIGINT, SIGINT, TerminationRequests::insistAfterMs, true },
        { "SIGTERM again after a while", SIGTERM, SIGTERM, 3000, false },
        { "SIGHUP again after a while", SIGHUP, SIGHUP, 3000, false },
        { "Ctrl+C after SIGTERM, however late", SIGTERM, SIGINT, 5000, false },
        { "Ctrl+C again long after the first", SIGINT, SIGINT, 5000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto statement = [&c]
        {
            TerminationRequests requests ([] {});
            TerminationRequests::useClock (manualClock);
            sendAndWait (c.first);
            advanceMs (c.laterMs);
            sendAndWait (c.second);
            std::_Exit (0);
        };

        if (c.ends)
            EXPECT_EXIT (statement(), ::testing::KilledBySignal (c.second), "");
        else
            EXPECT_EXIT (statement(), ::testing::ExitedWithCode (0), "");
    }
}

TEST (TerminationRequests, ASignalStartedIgnoredStaysIgnored)
{
    // A process of its own, started with SIGINT ignored (as a program started in the background is).
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            std::signal (SIGINT, SIG_IGN);
            TerminationRequests::takeSignals();
            int calls = 0;
            TerminationRequests requests ([&] { ++calls; });
            sendAndWait (SIGINT);
            testing_support::pumpMessages();
            const bool ignored = calls == 0 && ! TerminationRequests::isRequested();

            // The other is taken.
            sendAndWait (SIGTERM);
            testing_support::runMessageLoopUntil ([&] { return calls > 0; });
            std::_Exit (ignored && calls == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (TerminationRequests, TwoRequestsAtOnceOnTwoThreadsAreOneRequestAndTheProgramGoesOn)
{
    // A process of its own, started afresh: the signals end it, or it goes on.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT ({ std::_Exit (sigintWhileSigtermIsBeingDelivered()); }, ::testing::ExitedWithCode (1), "")
        << "SIGINT that came while SIGTERM was being taken ended the program, or made a second call";
}

TEST (TerminationRequests, ARepeatedRequestWhileAFileIsWrittenEndsTheProgramOnceTheFileIsFinishedOrAfterALimit)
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
            sigintAgainWhileAFileIsWritten (finished, true, sentAt);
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
            sigintAgainWhileAFileIsWritten (finished, false, sentAt);
            std::_Exit (0);
        },
        ::testing::KilledBySignal (SIGINT), "");
    const auto heldMs = (steadyNowNs() - sentAt.loadFileAsString().getLargeIntValue()) / 1000000;
    sentAt.deleteFile();
    EXPECT_GE (heldMs, TerminationRequests::holdOffLimitMs) << "the end did not wait for the file";
    EXPECT_LT (heldMs, 3 * TerminationRequests::holdOffLimitMs) << "the end waited for the file beyond the limit";
}

TEST (TerminationRequests, TheBoundEndsTheProgramWhateverTheMessageThreadDoesOnceNothingIsBeingKept)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    constexpr int endedByTheBound = 3, notEnded = 4;

    // The process that runs a statement runs this test anew: it finds the folder named by the one that started it.
    constexpr const char* named = "KORVEL_TEST_BOUND_FOLDER";

    if (std::getenv (named) == nullptr)
        setenv (named, juce::File::createTempFile ("bound").getFullPathName().toRawUTF8(), 1);

    const juce::File folder (std::getenv (named));
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto finished = folder.getChildFile ("finished");

    const struct
    {
        const char* what;
        bool bySignal;  // else by the program's own decision
        bool byHoldOff; // what is being kept: a file under a hold-off, or what the program says
        bool finishes;  // else the file's disk never answers
    } cases[] = {
        { "a request, a file being written", true, true, true },
        { "a request, a glove's firmware being written", true, false, true },
        { "the program's decision, a file being written", false, true, true },
        { "a request, a file whose disk never answers", true, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        finished.deleteFile();

        EXPECT_EXIT (
            {
                // The file is waited for 1 s at most: far longer than it takes, far shorter than the fallback.
                TerminationRequests::bindTheEnd ([] { std::_Exit (endedByTheBound); }, isKeepingWork, 0, 1000);
                TerminationRequests requests ([] {});
                std::atomic<bool> keeping { false };

                // Still being kept when the bound is due: written a while after the end was asked for.
                std::thread writer (
                    [&]
                    {
                        std::optional<TerminationRequests::HoldOff> holdOff;

                        if (c.byHoldOff)
                            holdOff.emplace();
                        else
                            keepsWorking = true;

                        keeping = true;

                        while (! TerminationRequests::isRequested() && c.bySignal)
                            std::this_thread::sleep_for (std::chrono::milliseconds (1));

                        std::this_thread::sleep_for (std::chrono::milliseconds (300));

                        while (! c.finishes)
                            std::this_thread::sleep_for (std::chrono::seconds (1));

                        finished.replaceWithText ("finished");
                        keepsWorking = false;
                    });

                while (! keeping)
                    std::this_thread::yield();

                if (c.bySignal)
                    ::kill (::getpid(), SIGTERM);
                else
                    TerminationRequests::startTheBound();

                writer.detach();
                waitForGood (folder.getChildFile ("never"), notEnded);
            },
            ::testing::ExitedWithCode (endedByTheBound), "");

        EXPECT_EQ (finished.existsAsFile(), c.finishes) << "the bound did not wait for what was being kept";
    }

    folder.deleteRecursively();
}
