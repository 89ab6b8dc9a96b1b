#pragma once

#include <functional>

/**
    Turns the system's requests to end the program into a call on the message
    thread, where the program can close as its Quit does: SIGTERM (the desktop
    session ending, a service manager stopping it), SIGINT (Ctrl+C in its
    terminal) and SIGHUP (that terminal closed) here; the session's end on
    Windows. A second request of any of these before the program has ended
    ends it at once, as it would without this. A signal the program was
    started with set to be ignored stays ignored.
*/
class TerminationRequests
{
public:
    /** Message thread; one at a time. */
    explicit TerminationRequests (std::function<void()> onRequest);

    /** Gives the signals back their default handling. Message thread. */
    ~TerminationRequests();

private:
    std::function<void()> onRequest;
    int readEnd = -1, writeEnd = -1;

    TerminationRequests (const TerminationRequests&) = delete;
    TerminationRequests& operator= (const TerminationRequests&) = delete;
};
