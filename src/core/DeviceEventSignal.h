#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

/**
    Wakes the device thread as soon as a device queues an event or a task is
    posted to it, so a performer's gesture never waits out the idle thread's
    sleep. While the thread is busy a queued event costs one atomic load.
*/
class DeviceEventSignal
{
public:
    /** Any thread, after an event or task was queued for the device thread. */
    static void eventQueued() noexcept
    {
        auto& s = get();

        if (s.sleeping.load (std::memory_order_acquire) && s.sleeping.exchange (false))
            wakeUp();
    }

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

    /** The device thread: sleeps until woken or for at most the given time.
        Returns true when it was woken. */
    static bool waitForEvents (int milliseconds)
    {
        auto& s = get();
        std::unique_lock<std::mutex> lock (s.mutex);
        s.sleeping.store (true, std::memory_order_release);
        const auto woken =
            s.condition.wait_for (lock, std::chrono::milliseconds (milliseconds), [&s] { return s.woken; });
        s.woken = false;
        s.sleeping.store (false, std::memory_order_release);
        return woken;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable condition;
        bool woken = false;
        std::atomic<bool> sleeping { false };
    };

    // Never destroyed: device threads may queue events while the program exits.
    static State& get() noexcept
    {
        static auto* state = new State();
        return *state;
    }
};
