#include "platform/TerminationRequests.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

namespace
{
// SIGHUP: the terminal the program was started from has closed.
constexpr int requestSignals[] = { SIGTERM, SIGINT, SIGHUP };

// Where the signal thread writes: one byte wakes the message thread. -1 while no TerminationRequests lives.
std::atomic<int> receiverWriteEnd { -1 }; // process-wide: a signal is the process's

// The requests taken (since the receiver was made, or held for it): the first is handed on.
std::atomic<int> requestsTaken { 0 }; // process-wide: a signal is the process's

// A request was taken while no receiver lived: the next one made is handed it.
std::atomic<bool> requestHeld { false }; // process-wide: a signal is the process's

// Whether a receiver ever lived: until then, and without a bound, a request ends the process as the system would.
std::atomic<bool> receiverMade { false }; // process-wide: a signal is the process's

// When the first request of each kind was taken, in the order of requestSignals: nanoseconds of the clock, 0 before.
std::atomic<long long> firstOfKindNs[std::size (requestSignals)] {}; // process-wide: a signal is the process's

// The signals the process was started with set to be ignored, in the order of requestSignals.
bool ignoredAtStart[std::size (requestSignals)] {}; // process-wide: a signal is the process's; set before its thread

// The signals taken and carried out.
std::atomic<int> signalsTaken { 0 }; // process-wide: a signal is the process's

// Hold-offs open on any thread: while there are some, the end waits for them to go.
std::atomic<int> holdOffsOpen { 0 }; // process-wide: a signal is the process's

// What the signal thread reads the time from; nullptr for the monotonic clock.
std::atomic<long long (*)() noexcept> clockNs { nullptr }; // process-wide: a signal is the process's

// The bound's thread waits on this; posted once by the first request or the program's decision, whichever is first.
sem_t boundStarts;                           // process-wide: a signal is the process's
std::atomic<bool> boundBound { false };      // process-wide: a signal is the process's
std::atomic<long long> boundStartedNs { 0 }; // process-wide: a signal is the process's; 0 before the bound started

// What an end at once says before it comes; set once, before the signals may come.
std::atomic<void (*)()> lastWordsAtOnce { nullptr }; // process-wide: a signal is the process's

// A thread that does not block the signals (one made before takeSignals, in a test) hands them over through this.
std::atomic<int> forwardWriteEnd { -1 }; // process-wide: a signal is the process's
std::once_flag signalThreadMade;         // process-wide: a signal is the process's

size_t kindOf (int signal) noexcept
{
    size_t kind = 0;

    while (kind + 1 < std::size (requestSignals) && requestSignals[kind] != signal)
        ++kind;

    return kind;
}

sigset_t requestSet() noexcept
{
    sigset_t requests;
    sigemptyset (&requests);

    for (const auto signal : requestSignals)
        sigaddset (&requests, signal);

    return requests;
}

long long monotonicNs() noexcept
{
    timespec now {};
    clock_gettime (CLOCK_MONOTONIC, &now);
    return (long long) now.tv_sec * 1000000000LL + now.tv_nsec;
}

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

/** Ends the program as the signal would without being taken, from the signal thread. */
[[noreturn]] void endAsByDefault (int signal) noexcept
{
    handleByDefault (signal);

    // Raised on this thread, where it is blocked; unblocked, it ends the program.
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    ::raise (signal);
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    ::_exit (128 + signal);
}

/** Waits until no hold-off is open, at most the limit. */
void waitForHoldOffs (long long limitMs) noexcept
{
    const auto start = monotonicNs();
    const timespec pause { 0, 1000000 };

    while (holdOffsOpen.load() > 0 && monotonicNs() - start < limitMs * 1000000LL)
        nanosleep (&pause, nullptr);
}

void postTheBound() noexcept
{
    if (boundBound.load())
        sem_post (&boundStarts);
}

/** What the signal thread does with each signal it takes. */
void take (int signal) noexcept
{
    const auto kind = kindOf (signal);

    if (requestSignals[kind] != signal || ignoredAtStart[kind])
        return;

    // Nothing takes requests in this process, nor ever did (a test of something else): the system's own way.
    if (! receiverMade.load() && ! boundBound.load())
        endAsByDefault (signal);

    const auto now = nowNs();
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
            waitForHoldOffs (TerminationRequests::holdOffLimitMs);

            if (const auto say = lastWordsAtOnce.load())
                say();

            endAsByDefault (signal);
        }

        return;
    }

    const char byte = 1;

    if (const auto fd = receiverWriteEnd.load(); fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1);
    }
    else
    {
        requestHeld.store (true);
    }

    postTheBound();
}

/** Where a thread that does not block the signals hands them on: safe in a signal handler. */
extern "C" void forwardTerminationRequest (int signal)
{
    const auto savedErrno = errno;
    const auto number = (char) signal;

    if (const auto fd = forwardWriteEnd.load(); fd >= 0)
    {
        [[maybe_unused]] const auto written = ::write (fd, &number, 1);
    }

    errno = savedErrno;
}

/** A child made by fork has no signal thread: it gets the signals as the system has them. */
extern "C" void giveSignalsBackInChild()
{
    for (size_t kind = 0; kind < std::size (requestSignals); ++kind)
        if (! ignoredAtStart[kind])
            handleByDefault (requestSignals[kind]);

    const auto requests = requestSet();
    pthread_sigmask (SIG_UNBLOCK, &requests, nullptr);
    forwardWriteEnd.store (-1);
}

void runSignalThread (int signals, int forwarded)
{
    juce::Thread::setCurrentThreadName ("Signals");
    pollfd waits[2] { { signals, POLLIN, 0 }, { forwarded, POLLIN, 0 } };

    for (;;)
    {
        if (::poll (waits, 2, -1) < 0)
            continue;

        signalfd_siginfo info {};

        if ((waits[0].revents & POLLIN) != 0 && ::read (signals, &info, sizeof (info)) == (ssize_t) sizeof (info))
        {
            take ((int) info.ssi_signo);
            signalsTaken.fetch_add (1);
        }

        char number = 0;

        if ((waits[1].revents & POLLIN) != 0 && ::read (forwarded, &number, 1) == 1)
        {
            take (number);
            signalsTaken.fetch_add (1);
        }
    }
}
} // namespace

void TerminationRequests::takeSignals()
{
    std::call_once (signalThreadMade,
                    []
                    {
                        const auto requests = requestSet();
                        pthread_sigmask (SIG_BLOCK, &requests, nullptr);

                        for (size_t kind = 0; kind < std::size (requestSignals); ++kind)
                        {
                            struct sigaction previous
                            {
                            };

                            ignoredAtStart[kind] = sigaction (requestSignals[kind], nullptr, &previous) == 0 &&
                                                   previous.sa_handler == SIG_IGN;
                        }

                        // Not waited on in a read: a signal polled as pending may be taken meanwhile by a thread that
                        // does not block it (through forwardTerminationRequest), and a read that waited would leave the
                        // forwarded one, and every later one, untaken.
                        const int signals = ::signalfd (-1, &requests, SFD_CLOEXEC | SFD_NONBLOCK);
                        int fds[2];

                        if (signals < 0 || ::pipe2 (fds, O_NONBLOCK | O_CLOEXEC) != 0)
                        {
                            std::cerr << "Korvel: cannot take over SIGTERM, SIGINT and SIGHUP ("
                                      << std::strerror (errno) << "): they are held until the program ends."
                                      << std::endl;
                            return;
                        }

                        forwardWriteEnd.store (fds[1]);

                        // For a thread that was made before the signals were blocked: none in the program.
                        struct sigaction forward
                        {
                        };
                        forward.sa_handler = forwardTerminationRequest;
                        sigemptyset (&forward.sa_mask);
                        forward.sa_flags = SA_RESTART;

                        for (size_t kind = 0; kind < std::size (requestSignals); ++kind)
                            if (! ignoredAtStart[kind])
                                sigaction (requestSignals[kind], &forward, nullptr);

                        pthread_atfork (nullptr, nullptr, giveSignalsBackInChild);
                        std::thread (runSignalThread, signals, fds[0]).detach();
                    });
}

TerminationRequests::TerminationRequests (std::function<void()> callback) : onRequest (std::move (callback))
{
    takeSignals();
    int fds[2];

    if (::pipe2 (fds, O_NONBLOCK | O_CLOEXEC) != 0)
    {
        std::cerr << "Korvel: cannot hand on SIGTERM, SIGINT and SIGHUP (" << std::strerror (errno)
                  << "): the program ends when it is asked to, without an auto-save." << std::endl;
        return;
    }

    readEnd = fds[0];
    writeEnd = fds[1];

    juce::LinuxEventLoop::registerFdCallback (readEnd,
                                              [this] (int fd)
                                              {
                                                  char drained[64];

                                                  while (::read (fd, drained, sizeof (drained)) > 0) {}

                                                  if (onRequest)
                                                      onRequest();
                                              });

    // A request taken while the program was still starting is this one's first; otherwise it starts afresh.
    if (! requestHeld.load())
    {
        requestsTaken.store (0);

        for (auto& first : firstOfKindNs)
            first.store (0);
    }

    receiverWriteEnd.store (writeEnd);
    receiverMade.store (true);

    if (requestHeld.exchange (false))
    {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write (writeEnd, &byte, 1);
    }
}

TerminationRequests::~TerminationRequests()
{
    if (readEnd < 0)
        return;

    receiverWriteEnd.store (-1);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
}

bool TerminationRequests::isRequested() noexcept
{
    return requestsTaken.load() > 0 && (receiverWriteEnd.load() >= 0 || requestHeld.load());
}

int TerminationRequests::getSignalsTaken() noexcept { return signalsTaken.load(); }

bool TerminationRequests::isHoldOffOpen() noexcept { return holdOffsOpen.load() > 0; }

void TerminationRequests::bindTheEnd (void (*endNow)(), bool (*keepsWorking)(), int afterMs, int holdOffsMs)
{
    if (endNow == nullptr || boundBound.load() || sem_init (&boundStarts, 0, 0) != 0)
        return;

    std::thread (
        [endNow, keepsWorking, afterMs, holdOffsMs]
        {
            while (sem_wait (&boundStarts) != 0) {}

            // Woken at once, on a thread that does nothing else: counted from here, the request's time.
            const auto started = monotonicNs();
            boundStartedNs.store (started);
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

            // A glove's firmware being written is never cut off: the end waits for it, however long.
            while (keepsWorking != nullptr && keepsWorking())
                std::this_thread::sleep_for (std::chrono::milliseconds (20));

            // A file being written is waited for as long as a write may take, not for a disk that never answers.
            waitForHoldOffs (holdOffsMs - (monotonicNs() - started) / 1000000LL);
            endNow();
        })
        .detach();

    boundBound.store (true);
}

void TerminationRequests::startTheBound() noexcept { postTheBound(); }

int TerminationRequests::msSinceTheBoundStarted() noexcept
{
    const auto started = boundStartedNs.load();
    return started == 0 ? 0 : (int) ((monotonicNs() - started) / 1000000LL);
}

void TerminationRequests::beforeEndingAtOnce (void (*lastWords)()) { lastWordsAtOnce.store (lastWords); }

void TerminationRequests::useClock (long long (*nowNsToUse)() noexcept) noexcept { clockNs.store (nowNsToUse); }

//==============================================================================
TerminationRequests::HoldOff::HoldOff() { holdOffsOpen.fetch_add (1); }

TerminationRequests::HoldOff::~HoldOff() { holdOffsOpen.fetch_sub (1); }
