#include "platform/TerminationRequests.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
// Where the handler writes: one byte wakes the message thread.
std::atomic<int> signalWriteEnd { -1 };

// The requests taken since the handlers were installed: the first is handed on, any later one ends the program. One
// count for all three signals and all threads, so that a second request is never taken for a first, whichever thread
// takes it and however close it comes.
std::atomic<int> requestsTaken { 0 };
static_assert (std::atomic<int>::is_always_lock_free);

// SIGHUP: the terminal the program was started from has closed.
constexpr int requestSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void noteTerminationRequest (int);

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

extern "C" void noteTerminationRequest (int signal)
{
    if (requestsTaken.fetch_add (1) > 0)
        endAsByDefault (signal);

    const auto savedErrno = errno;
    const char byte = 1;

    if (const auto fd = signalWriteEnd.load(); fd >= 0) [[maybe_unused]]
        const auto written = ::write (fd, &byte, 1);

    // The system may end the program itself from now on, even while the message thread is held up.
    restoreDefaults();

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
