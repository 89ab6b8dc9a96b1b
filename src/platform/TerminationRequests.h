#pragma once

#include <functional>

/**
    Turns the system's requests to end the program into a call on the message
    thread, where the program can close as its Quit does: SIGTERM (the desktop
    session ending, a service manager stopping it), SIGINT (Ctrl+C in its
    terminal) and SIGHUP (that terminal closed) here; the session's end on
    Windows.

    The signals are taken by a thread of their own (takeSignals), never by a
    handler on whichever thread the system picks: a thread that waits in a
    call the signal cannot interrupt (a file system that stopped answering)
    would hold the request as long as it waits. The first request is handed on
    once; the requests that follow it are the same request said again (a
    logout sends SIGHUP with SIGTERM), and change nothing, except Ctrl+C
    pressed again a second or more after the first: the user insists, and it
    ends the program at once (once a file being written under a HoldOff is
    finished, at most holdOffLimitMs, and what that leaves unkept is said:
    beforeEndingAtOnce). A signal the program was started with
    set to be ignored stays ignored.

    The program may also bound its end (bindTheEnd): a thread of its own then
    ends it a fixed time after the first request or the program's own decision
    to end, whatever the message thread is doing.
*/
class TerminationRequests
{
public:
    /**
        Blocks SIGTERM, SIGINT and SIGHUP in the calling thread, and so in
        every thread made after it, and starts the thread that takes them:
        first thing in main, before any other thread exists. A process that
        forks gets them back as the system has them in the child. Once per
        process; later calls do nothing. Until a TerminationRequests lives or
        the end is bound, a request is carried out as the system would (the
        program ends); from then on none ever is.
    */
    static void takeSignals();

    /** Message thread; one at a time. A request taken before it was made (the program still starting) comes now. */
    explicit TerminationRequests (std::function<void()> onRequest);

    /** Stops handing requests on; they are still taken, and one said again after the first changes nothing. */
    ~TerminationRequests();

    /**
        While one lives, a request that ends the program at once waits for it
        to go, at most holdOffLimitMs: a file being written is finished and
        named first, not left under a temporary name. The bound waits for it
        too, at most as long as it was told (bindTheEnd). Any thread.
    */
    class HoldOff
    {
    public:
        HoldOff();
        ~HoldOff();

    private:
        HoldOff (const HoldOff&) = delete;
        HoldOff& operator= (const HoldOff&) = delete;
    };

    static constexpr int holdOffLimitMs = 2000;

    /** How long after the first request of its kind the same request again ends the program at once. */
    static constexpr int insistAfterMs = 1000;

    /**
        Whether a request to end the program has been taken while a
        TerminationRequests lived (or before the first one, when it is held
        for it): the program is ending, and work that only builds what the end
        would take down again (a large project being opened) may stop. Any
        thread; never blocks.
    */
    static bool isRequested() noexcept;

    /** How many signals the signal thread has taken and carried out so far; for tests. Any thread. */
    static int getSignalsTaken() noexcept;

    /** Whether a HoldOff is open on any thread: a file is being written. Any thread; never blocks. */
    static bool isHoldOffOpen() noexcept;

    /**
        Bounds the program's end, once per process: afterMs after the first
        request, or after startTheBound, whichever comes first, endNow is
        called on a thread of its own, whatever the message thread is doing
        then, once keepsWorking (polled) says nothing else is being kept and no
        HoldOff is open, or holdOffsMs after the bound started, whichever is
        first. Any thread.
    */
    static void bindTheEnd (void (*endNow)(), bool (*keepsWorking)(), int afterMs, int holdOffsMs);

    /** The program has decided to end by itself: the bound counts from now. Any thread; never blocks. */
    static void startTheBound() noexcept;

    /** How long ago the bound started (the first request, or the program's decision); 0 before. Any thread. */
    static int msSinceTheBoundStarted() noexcept;

    /**
        What an end at once (Ctrl+C again) does last, once the file being
        written is finished or its time is up: says what it leaves unkept.
        Called on the signal thread; it must not wait long. Once per process,
        before the signals may come.
    */
    static void beforeEndingAtOnce (void (*lastWords)());

    /**
        The monotonic clock's time in nanoseconds that the signal thread reads
        to tell a request repeated from one said twice at once; nullptr gives
        the system's back. For tests. Any thread.
    */
    static void useClock (long long (*nowNs)() noexcept) noexcept;

private:
    std::function<void()> onRequest;
    int readEnd = -1, writeEnd = -1;

    TerminationRequests (const TerminationRequests&) = delete;
    TerminationRequests& operator= (const TerminationRequests&) = delete;
};
