#include "platform/TerminationRequests.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <iterator>

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace
{
// Where the handler writes: one byte wakes the message thread.
std::atomic<int> signalWriteEnd { -1 }; // process-wide: a signal is the process's

// The requests taken since the handlers were installed: the first is handed on, any later one ends the program. One
// count for all three signals and all threads, so that a second request is never taken for a first, whichever thread
// takes it and however close it comes.
std::atomic<int> requestsTaken { 0 }; // process-wide: a signal is the process's
static_assert (std::atomic<int>::is_always_lock_free);

// When the first of them was taken: nanoseconds of the monotonic clock (the steady clock's), 0 before.
std::atomic<long long> firstRequestNs { 0 }; // process-wide: a signal is the process's
static_assert (std::atomic<long long>::is_always_lock_free);

// Hold-offs open on any thread: while there are some, a request that ends the program waits for them to go.
std::atomic<int> holdOffsOpen { 0 }; // process-wide: a signal is the process's

// SIGHUP: the terminal the program was started from has closed.
constexpr int requestSignals[] = { SIGTERM, SIGINT, SIGHUP };

// Those of them taken over here, one bit each in the order above; none while no TerminationRequests lives.
std::atomic<unsigned> takenSignals { 0 }; // process-wide: a signal is the process's

extern "C" void noteTerminationRequest (int);

/** Handles each signal taken over here with the handler of requests again; safe in a signal handler. */
void takeOverAgain() noexcept
{
    for (size_t i = 0; i < std::size (requestSignals); ++i)
    {
        struct sigaction current
        {
        };

        if ((takenSignals.load() & (1u << i)) == 0 || sigaction (requestSignals[i], nullptr, &current) != 0 ||
            current.sa_handler == noteTerminationRequest)
            continue;

        struct sigaction action
        {
        };
        action.sa_handler = noteTerminationRequest;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (requestSignals[i], &action, nullptr);
    }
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

/** Gives each signal still handled here its default handling back; safe in a signal handler. */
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
    timespec start {}, now {};
    clock_gettime (CLOCK_MONOTONIC, &start);
    const timespec pause { 0, 1000000 };

    while (holdOffsOpen.load() > 0)
    {
        clock_gettime (CLOCK_MONOTONIC, &now);

        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >=
            TerminationRequests::holdOffLimitMs)
            return;

        nanosleep (&pause, nullptr);
    }
}

extern "C" void noteTerminationRequest (int signal)
{
    if (requestsTaken.fetch_add (1) > 0)
    {
        waitForHoldOffs();
        endAsByDefault (signal);
    }

    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    firstRequestNs.store ((long long) now.tv_sec * 1000000000LL + now.tv_nsec);

    const auto savedErrno = errno;
    const char byte = 1;

    if (const auto fd = signalWriteEnd.load(); fd >= 0) [[maybe_unused]]
        const auto written = ::write (fd, &byte, 1);

    // The system may end the program itself from now on, even while the message thread is held up; not while a
    // hold-off is open, whichever comes first.
    if (holdOffsOpen.load() == 0)
        restoreDefaults();

    if (holdOffsOpen.load() > 0)
        takeOverAgain();

    errno = savedErrno;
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

    // Once taken, a request gives the signals back their defaults; one that comes before they are reset is counted
    // as the second it is, and ends the program all the same.
    requestsTaken.store (0);
    firstRequestNs.store (0);
    struct sigaction action
    {
    };
    action.sa_handler = noteTerminationRequest;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < std::size (requestSignals); ++i)
    {
        struct sigaction previous
        {
        };

        if (sigaction (requestSignals[i], nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;

        sigaction (requestSignals[i], &action, nullptr);
        takenSignals.fetch_or (1u << i);
    }
}

TerminationRequests::~TerminationRequests()
{
    if (readEnd < 0)
        return;

    takenSignals.store (0);
    restoreDefaults();
    signalWriteEnd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

bool TerminationRequests::isRequested() noexcept { return signalWriteEnd.load() >= 0 && requestsTaken.load() > 0; }

std::optional<std::chrono::steady_clock::time_point> TerminationRequests::getRequestTime() noexcept
{
    // The steady clock is the monotonic one here.
    if (const auto ns = firstRequestNs.load(); isRequested() && ns > 0)
        return std::chrono::steady_clock::time_point (std::chrono::nanoseconds (ns));

    return std::nullopt;
}

bool TerminationRequests::isHoldOffOpen() noexcept { return holdOffsOpen.load() > 0; }

//==============================================================================
TerminationRequests::HoldOff::HoldOff()
{
    sigset_t requests;
    sigemptyset (&requests);

    for (const auto signal : requestSignals)
        sigaddset (&requests, signal);

    pthread_sigmask (SIG_BLOCK, &requests, &previousMask);
    holdOffsOpen.fetch_add (1);

    // A request already taken gave the signals their defaults: the next would end the program at once.
    takeOverAgain();
}

TerminationRequests::HoldOff::~HoldOff()
{
    // The handler stays: a request taken by another thread may not have reached it yet, and the next ends the
    // program through it as at once. One that waited on this thread comes now.
    holdOffsOpen.fetch_sub (1);
    pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
}
