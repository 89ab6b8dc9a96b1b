#include "platform/TerminationRequests.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Where the handler writes: one byte wakes the message thread.
std::atomic<int> signalWriteEnd { -1 };

// SIGHUP: the terminal the program was started from has closed.
constexpr int requestSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void noteTerminationRequest (int);

/** Gives each signal still handled here its default handling back; safe in a signal handler. */
void restoreDefaults() noexcept
{
    for (const auto signal : requestSignals)
    {
        struct sigaction current
        {
        };

        if (sigaction (signal, nullptr, &current) != 0 || current.sa_handler != noteTerminationRequest)
            continue;

        struct sigaction byDefault
        {
        };
        byDefault.sa_handler = SIG_DFL;
        sigemptyset (&byDefault.sa_mask);
        sigaction (signal, &byDefault, nullptr);
    }
}

extern "C" void noteTerminationRequest (int)
{
    const auto savedErrno = errno;
    const char byte = 1;

    if (const auto fd = signalWriteEnd.load(); fd >= 0) [[maybe_unused]]
        const auto written = ::write (fd, &byte, 1);

    // One request is taken: the next, of whichever kind, ends the program at once.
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

    // Once taken, a request gives the signals back their defaults: the next one ends the program at once. While the
    // handler runs, the others wait, so that none comes between its reading and its resetting of a handler.
    struct sigaction action
    {
    };
    action.sa_handler = noteTerminationRequest;
    sigemptyset (&action.sa_mask);

    for (const auto signal : requestSignals)
        sigaddset (&action.sa_mask, signal);

    action.sa_flags = SA_RESTART | SA_RESETHAND;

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
