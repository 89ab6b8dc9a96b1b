#pragma once

#include "platform/WakeWord.h"

#include <atomic>
#include <cstdint>
#include <new>

/**
    Wakes the device thread as soon as a device queues an event or a task is
    posted to it, so a performer's gesture never waits out the idle thread's
    sleep. While the thread is busy a queued event costs one atomic increment
    and one load.

    The thread notes the count of queued items before it looks for work and
    hands it to waitForEvents: what was queued after it looked, but before it
    went to sleep, then ends the wait at once instead of waiting out the time.

    Neither side takes a lock: a driver's receive thread, at ordinary priority,
    could otherwise be preempted while holding one and keep the real-time
    device thread waiting for as long as the busy desktop pleases.
*/
class DeviceEventSignal
{
public:
    /**
        While one lives on a thread, the events that thread queues wake the
        device thread once, when the last one ends: a receive thread queues
        a line's inputs with one wake.
    */
    class Batch
    {
    public:
        Batch() noexcept { ++batchDepth; }

        ~Batch()
        {
            if (--batchDepth == 0 && batchPending)
            {
                batchPending = false;
                eventQueued();
            }
        }

        Batch (const Batch&) = delete;
        Batch& operator= (const Batch&) = delete;
    };

    /** Any thread, after an event or task was queued for the device thread. */
    static void eventQueued() noexcept
    {
        if (batchDepth > 0)
        {
            batchPending = true;
            return;
        }

        auto& s = get();

        // Counted before the sleepers are read, both in one order with the
        // sleeper's own count and read (sequentially consistent): either the
        // sleeper sees the count move, or this sees the sleeper and wakes it.
        // A sleeper already woken but not yet running costs no second system
        // call: the flag, cleared by each sleeper before it looks at the count,
        // says that a wake-up is on its way.
        s.numQueued.fetch_add (1);

        if (s.sleepers.load() > 0 && ! s.wakePending.exchange (true))
            wakeUp();
    }

    /** The device thread, before it looks for work: what to hand to waitForEvents afterwards. */
    static unsigned int getNumQueued() noexcept { return get().numQueued.load(); }

    /**
        Any thread: ends the device thread's current or next sleep. Counted as
        queued too, so that a wake-up between the thread's look for work and
        its sleep is not lost: the thread sleeps with no time limit.
    */
    static void wakeUp() noexcept
    {
        auto& s = get();
        s.numQueued.fetch_add (1);
        s.wakeCount.fetch_add (1);

        // Every sleeper: a test may run a second device thread beside the engine's.
        WakeWord::wakeAll (s.wakeCount);
    }

    /**
        The device thread: sleeps until woken or for at most the given time
        (WakeWord::noTimeout: until woken), unless something was queued since
        getNumQueued returned numSeen.
        Returns true when it was woken or found something queued.
    */
    static bool waitForEvents (int milliseconds, unsigned int numSeen)
    {
        auto& s = get();

        // A wake-up from now on changes the word, and a sleep on the old value then ends at once.
        const auto wakes = s.wakeCount.load();
        s.sleepers.fetch_add (1);
        s.wakePending.store (false);

        if (s.numQueued.load() != numSeen)
        {
            s.sleepers.fetch_sub (1);
            return true;
        }

        WakeWord::waitWhileEquals (s.wakeCount, wakes, milliseconds);
        s.sleepers.fetch_sub (1);
        return s.wakeCount.load() != wakes;
    }

    /** Sleeps as above, taking only what is queued from now on as a reason to wake. */
    static bool waitForEvents (int milliseconds) { return waitForEvents (milliseconds, getNumQueued()); }

private:
    static inline thread_local int batchDepth = 0;
    static inline thread_local bool batchPending = false;

    struct State
    {
        std::atomic<std::uint32_t> wakeCount { 0 }; // wraps; only compared for change
        std::atomic<int> sleepers { 0 };
        std::atomic<unsigned int> numQueued { 0 }; // wraps; only compared for change
        std::atomic<bool> wakePending { false };   // an event's wake-up went out since a sleeper last looked
    };

    // Never destroyed: device threads may queue events while the program exits. Made in place,
    // so that the first event, which may come from a live path, allocates nothing.
    static State& get() noexcept
    {
        alignas (State) static unsigned char storage[sizeof (State)];
        static auto* state = new (storage) State();
        return *state;
    }
};
