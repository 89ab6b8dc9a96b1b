#pragma once

namespace sensorlib
{
/**
    What one of the library's threads sleeps on beside its socket, so that it
    sleeps until data comes or another thread has something for it (a buffer
    to write, a request to end) rather than waking every millisecond to look.
    On Linux an eventfd; where there is none, or it cannot be had, the wait
    gives up after a millisecond and the thread looks as it did before.
*/
class Wakeup
{
public:
    Wakeup();
    ~Wakeup();

    /**
        Wakes the thread in wait(), or makes its next wait return at once.
        Never waits, takes no lock and allocates nothing.
    */
    void notify() noexcept;

    /**
        Sleeps until `fd` (none when negative) is readable, hung up or failed,
        or until notify(); a notice is used up by the wait that sees it. Gives
        up after `timeoutMs` (none when negative). True when `fd` is ready.
    */
    bool wait (int fd, int timeoutMs = -1) noexcept;

private:
    int handle = -1;

    Wakeup (const Wakeup&) = delete;
    Wakeup& operator= (const Wakeup&) = delete;
};
} // namespace sensorlib
