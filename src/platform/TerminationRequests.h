#pragma once

#include <csignal>
#include <functional>

/**
    Turns the system's requests to end the program into a call on the message
    thread, where the program can close as its Quit does: SIGTERM (the desktop
    session ending, a service manager stopping it), SIGINT (Ctrl+C in its
    terminal) and SIGHUP (that terminal closed) here; the session's end on
    Windows. The first request is handed on once; the requests that follow it
    are the same request said again (a logout sends SIGHUP with SIGTERM), and
    change nothing, except Ctrl+C pressed again a second or more after the
    first: the user insists, and it ends the program at once, whichever thread
    takes it (once a file being written under a HoldOff is finished, at most
    holdOffLimitMs). A signal the program was started with set to be ignored
    stays ignored.

    The program may also bound its end (bindTheEnd): a thread of its own then
    ends it a fixed time after the first request or the program's own decision
    to end, whatever the message thread is doing.
*/
class TerminationRequests
{
public:
    /** Message thread; one at a time. */
    explicit TerminationRequests (std::function<void()> onRequest);

    /** Gives the signals back their default handling. Message thread. */
    ~TerminationRequests();

    /**
        While one lives, the end waits for it to go: a file being written is
        finished and named first, not left under a temporary name. The bound
        waits for it however long it takes; a request that ends the program at
        once, at most holdOffLimitMs. Meanwhile the requests go to the
        program's other threads. Any thread.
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

    /** How long after the first request of its kind the same request again ends the program at once. */
    static constexpr int insistAfterMs = 1000;

    /**
        Whether a request to end the program has been taken since the handlers
        were installed: the program is ending, and work that only builds what
        the end would take down again (a large project being opened) may stop.
        Any thread; never blocks.
    */
    static bool isRequested() noexcept;

    /** Whether a HoldOff is open on any thread: a file is being written. Any thread; never blocks. */
    static bool isHoldOffOpen() noexcept;

    /**
        Bounds the program's end, once per process: afterMs after the first
        request, or after startTheBound, whichever comes first, endNow is called
        on a thread of its own, whatever the message thread is doing then, once
        no HoldOff is open and keepsWorking (polled) says nothing else is
        being kept. Any thread but a signal handler.
    */
    static void bindTheEnd (void (*endNow)(), bool (*keepsWorking)(), int afterMs);

    /** The program has decided to end by itself: the bound counts from now. Any thread; never blocks. */
    static void startTheBound() noexcept;

    /**
        The monotonic clock's time in nanoseconds that the handler reads to
        tell a request repeated from one said twice at once; nullptr gives the
        system's back. For tests. Any thread.
    */
    static void useClock (long long (*nowNs)() noexcept) noexcept;

private:
    std::function<void()> onRequest;
    int readEnd = -1, writeEnd = -1;

    TerminationRequests (const TerminationRequests&) = delete;
    TerminationRequests& operator= (const TerminationRequests&) = delete;
};
