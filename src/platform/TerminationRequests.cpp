#include "platform/TerminationRequests.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Where the handler writes: one byte wakes the message thread.
std::atomic<int> signalWriteEnd { -1 }; // process-wide: a signal is the process's

// SIGHUP: the terminal the program was started from has closed.
constexpr int requestSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The requests taken since the handlers were installed: the first is handed on. One count for all three signals
// and all threads, so that a later request is never taken for a first, whichever thread takes it and however close
// it comes.
std::atomic<int> requestsTaken { 0 }; // process-wide: a signal is the process's
static_assert (std::atomic<int>::is_always_lock_free);

// When the first request of each kind was taken, in the order of requestSignals: nanoseconds of the clock, 0 before.
std::atomic<long long> firstOfKindNs[std::size (requestSignals)] {}; // process-wide: a signal is the process's
static_assert (std::atomic<long long>::is_always_lock_free);

// Hold-offs open on any thread: while there are some, the end waits for them to go.
std::atomic<int> holdOffsOpen { 0 }; // process-wide: a signal is the process's

// What the handler reads the time from; nullptr for the monotonic clock.
std::atomic<long long (*)() noexcept> clockNs { nullptr }; // process-wide: a signal is the process's

// The bound's thread waits on this; posted once by the first request or the program's decision, whichever is first.
sem_t boundStarts;                      // process-wide: a signal is the process's
std::atomic<bool> boundBound { false }; // process-wide: a signal is the process's

long long monotonicNs() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1000000000LL + now.tv_nsec;
}

/** The handler's time; safe in a signal handler. */
long long nowNs() noexcept
{
    const auto seam = clockNs.load();
    return seam != nullptr ? seam() : monotonicNs();
}

void handleByDefault (int signal) noexcept
{
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset (&byDefault.sa_mask);
    sigaction (signal, &byDefault, nullptr);
}

/** Ends the program as the signal would without a handler, from inside the handler; safe in a signal handler. */
[[noreturn]] void endAsByDefault (int signal) noexcept
{
    handleByDefault (signal);

    // Raised again on this thread, where it is blocked while its handler runs; unblocked, it ends the program.
    ::raise (signal);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::_exit (128 + signal);
}

/** Waits until no hold-off is open, at most the limit; safe in a signal handler. */
void waitForHoldOffs() noexcept
{
    const auto start = monotonicNs();
    const timespec pause { 0, 1000000 };

    while (holdOffsOpen.load() > 0 && monotonicNs() - start < TerminationRequests::holdOffLimitMs * 1000000LL)
        nanosleep (&pause, nullptr);
}

void postTheBound() noexcept
{
    if (boundBound.load())
        sem_post (&boundStarts);
}

extern "C" void noteTerminationRequest (int signal)
{
    const auto savedErrno = errno;
    const auto now = nowNs();
    size_t kind = 0;

    while (kind + 1 < std::size (requestSignals) && requestSignals[kind] != signal)
        ++kind;

    long long none = 0;
    const bool firstOfItsKind = firstOfKindNs[kind].compare_exchange_strong (none, now);

    if (requestsTaken.fetch_add (1) > 0)
    {
        // Ctrl+C pressed again a while after the first: the user at the terminal insists. Anything else is the same
        // request said twice (a logout's SIGHUP and SIGTERM, a service manager's SIGTERM repeated), and the end, bound
        // already, goes on as it is.
        if (signal == SIGINT && ! firstOfItsKind &&
            now - firstOfKindNs[kind].load() >= TerminationRequests::insistAfterMs * 1000000LL)
        {
            waitForHoldOffs();
            endAsByDefault (signal);
        }

        errno = savedErrno;
        return;
    }

    const char byte = 1;

    if (const auto fd = signalWriteEnd.load(); fd >= 0) [[maybe_unused]]
        const auto written = ::write (fd, &byte, 1);

    postTheBound();
    errno = savedErrno;
}

/** Gives each signal still handled here its default handling back. */
void restoreDefaults() noexcept
{
    for (const auto signal : requestSignals)
    {
        struct sigaction current
        {
        };

        if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler == noteTerminationRequest)
            handleByDefault (signal);
    }
}
} // namespace

TerminationRequests::TerminationRequests (std::function<void()> callback) : onRequest (std::move (callback))
{
    int fds[2];

    if (::pipe2 (fds, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        std::cerr << "Korvel: cannot take over SIGTERM, SIGINT and SIGHUP (" << std::strerror (errno)
                  << "): they end the program at once, without an auto-save." << std::endl;
        return;
    }

    readEnd = fds[0];
    writeEnd = fds[1];
    signalWriteEnd.store (writeEnd);

    juce::LinuxEventLoop::registerFdCallback (readEnd,
                                              [this] (int fd)
                                              {
                                                  char drained[64];

                                                  while (::read (fd, drained, sizeof (drained)) > 0) {}

                                                  if (onRequest)
                                                      onRequest();
                                              });

    requestsTaken.store (0);

    for (auto& first : firstOfKindNs)
        first.store (0);

    struct sigaction action
    {
    };
    action.sa_handler = noteTerminationRequest;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (const auto signal : requestSignals)
    {
        struct sigaction previous
        {
        };

        if (sigaction (signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;

        sigaction (signal, &action, nullptr);
    }
}

TerminationRequests::~TerminationRequests()
{
    if (readEnd < 0)
        return;

    restoreDefaults();
    signalWriteEnd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

bool TerminationRequests::isRequested() noexcept { return signalWriteEnd.load() >= 0 && requestsTaken.load() > 0; }

bool TerminationRequests::isHoldOffOpen() noexcept { return holdOffsOpen.load() > 0; }

void TerminationRequests::bindTheEnd (void (*endNow)(), bool (*keepsWorking)(), int afterMs)
{
    if (endNow == nullptr || boundBound.load() || sem_init (&boundStarts, 0, 0) != 0)
        return;

    std::thread (
        [endNow, keepsWorking, afterMs]
        {
            // The requests go to the program's other threads: one that comes while this waits does not wake it.
            sigset_t requests;
            sigemptyset (&requests);

            for (const auto signal : requestSignals)
                sigaddset (&requests, signal);

            pthread_sigmask (SIG_BLOCK, &requests, nullptr);

            while (sem_wait (&boundStarts) != 0) {}

            // Woken at once, on a thread that does nothing else: counted from here, the request's time.
            timespec end {};
            clock_gettime (CLOCK_MONOTONIC, &end);
            end.tv_sec += afterMs / 1000;
            end.tv_nsec += (afterMs % 1000) * 1000000L;

            if (end.tv_nsec >= 1000000000L)
            {
                end.tv_sec += 1;
                end.tv_nsec -= 1000000000L;
            }

            while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {}

            // A file or a glove's firmware being written is never cut off: the end waits for it, however long.
            while (holdOffsOpen.load() > 0 || (keepsWorking != nullptr && keepsWorking()))
                std::this_thread::sleep_for (std::chrono::milliseconds (20));

            endNow();
        })
        .detach();

    boundBound.store (true);
}

void TerminationRequests::startTheBound() noexcept { postTheBound(); }

void TerminationRequests::useClock (long long (*nowNsToUse)() noexcept) noexcept { clockNs.store (nowNsToUse); }

//==============================================================================
TerminationRequests::HoldOff::HoldOff()
{
    sigset_t requests;
    sigemptyset (&requests);

    for (const auto signal : requestSignals)
        sigaddset (&requests, signal);

    pthread_sigmask (SIG_BLOCK, &requests, &previousMask);
    holdOffsOpen.fetch_add (1);
}

TerminationRequests::HoldOff::~HoldOff()
{
    // A request that waited on this thread comes now.
    holdOffsOpen.fetch_sub (1);
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
}
