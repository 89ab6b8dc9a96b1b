#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

/**
    Wakes the device thread as soon as a device queues an event or a task is
    posted to it, so a performer's gesture never waits out the idle thread's
    sleep. While the thread is busy a queued event costs one atomic increment
    and one load.

    The thread notes the count of queued items before it looks for work and
    hands it to waitForEvents: what was queued after it looked, but before it
    went to sleep, then ends the wait at once instead of waiting out the time.
*/
class DeviceEventSignal
{
public:
    /** Any thread, after an event or task was queued for the device thread. */
    static void eventQueued() noexcept
    {
        auto& s = get();

        // Counted before the flag is read, both in one order with the sleeper's
        // flag and count (sequentially consistent): either the sleeper sees the
        // count move, or this sees the flag and wakes it.
        s.numQueued.fetch_add (1);

        if (s.sleeping.load() && s.sleeping.exchange (false))
            wakeUp();
    }

    /** The device thread, before it looks for work: what to hand to waitForEvents afterwards. */
    static unsigned int getNumQueued() noexcept { return get().numQueued.load(); }

    /** Any thread: ends the device thread's current or next sleep. */
    static void wakeUp() noexcept
    {
        auto& s = get();

        {
            const std::lock_guard<std::mutex> lock (s.mutex);
            s.woken = true;
        }

        s.condition.notify_one();
    }

    /**
        The device thread: sleeps until woken or for at most the given time,
        unless something was queued since getNumQueued returned numSeen.
        Returns true when it was woken or found something queued.
    */
    static bool waitForEvents (int milliseconds, unsigned int numSeen)
    {
        auto& s = get();
        std::unique_lock<std::mutex> lock (s.mutex);
        s.sleeping.store (true);

        if (s.numQueued.load() != numSeen)
        {
            s.sleeping.store (false);
            return true;
        }

        const auto woken =
            s.condition.wait_for (lock, std::chrono::milliseconds (milliseconds), [&s] { return s.woken; });
        s.woken = false;
        s.sleeping.store (false);
        return woken;
    }

    /** Sleeps as above, taking only what is queued from now on as a reason to wake. */
    static bool waitForEvents (int milliseconds) { return waitForEvents (milliseconds, getNumQueued()); }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable condition;
        bool woken = false;
        std::atomic<bool> sleeping { false };
        std::atomic<unsigned int> numQueued { 0 }; // wraps; only compared for change
    };

    // Never destroyed: device threads may queue events while the program exits.
    static State& get() noexcept
    {
        static auto* state = new State();
        return *state;
    }
};
