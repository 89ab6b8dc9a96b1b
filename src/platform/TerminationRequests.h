#pragma once

#include <csignal>
#include <functional>

/**
    Turns the system's requests to end the program into a call on the message
    thread, where the program can close as its Quit does: SIGTERM (the desktop
    session ending, a service manager stopping it), SIGINT (Ctrl+C in its
    terminal) and SIGHUP (that terminal closed) here; the session's end on
    Windows. A second request of any of these before the program has ended
    ends it at once, as it would without this, whichever thread takes it
    (once a file being written under a HoldOff is finished). A signal the
    program was started with set to be ignored stays ignored.
*/
class TerminationRequests
{
public:
    /** Message thread; one at a time. */
    explicit TerminationRequests (std::function<void()> onRequest);

    /** Gives the signals back their default handling. Message thread. */
    ~TerminationRequests();

    /**
        While one lives, a request that would end the program at once waits
        for it to go, at most holdOffLimitMs: a file being written is finished
        and named first, not left under a temporary name. Meanwhile the
        requests go to the program's other threads. Any thread.
    */
    class HoldOff
    {
    public:
        HoldOff();
        ~HoldOff();

    private:
        sigset_t previousMask;

        HoldOff (const HoldOff&) = delete;
        HoldOff& operator= (const HoldOff&) = delete;
    };

    static constexpr int holdOffLimitMs = 2000;

private:
    std::function<void()> onRequest;
    int readEnd = -1, writeEnd = -1;

    TerminationRequests (const TerminationRequests&) = delete;
    TerminationRequests& operator= (const TerminationRequests&) = delete;
};
