#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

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

    /**
        Whether a request to end the program has been taken since the handlers
        were installed: the program is ending, and work that only builds what
        the end would take down again (a large project being opened) may stop.
        Any thread; never blocks.
    */
    static bool isRequested() noexcept;

    /** When the first request was taken, by the steady clock; nullopt while none was. Any thread. */
    static std::optional<std::chrono::steady_clock::time_point> getRequestTime() noexcept;

    /** Whether a HoldOff is open on any thread: a file is being written. Any thread; never blocks. */
    static bool isHoldOffOpen() noexcept;

private:
    std::function<void()> onRequest;
    int readEnd = -1, writeEnd = -1;

    TerminationRequests (const TerminationRequests&) = delete;
    TerminationRequests& operator= (const TerminationRequests&) = delete;
};
