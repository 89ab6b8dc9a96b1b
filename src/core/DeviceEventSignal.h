#pragma once

#include "platform/WakeWord.h"

#include <atomic>
#include <cstdint>
#include <utility>

/**
    Wakes an engine's device thread as soon as one of its devices queues an
    event or a task is posted to it, so a performer's gesture never waits out
    the idle thread's sleep. While the thread is busy a queued event costs one
    atomic increment and one load. Each engine has its own
    (Engine::getDeviceEvents): one engine's events never wake another's thread.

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
    DeviceEventSignal() = default;
    DeviceEventSignal (const DeviceEventSignal&) = delete;
    DeviceEventSignal& operator= (const DeviceEventSignal&) = delete;

    /**
        While one lives on a thread, the events that thread queues for one
        engine wake that engine's device thread once, when the last one ends:
        a receive thread queues a line's inputs with one wake. An event for
        another engine's thread meanwhile wakes that one at once.
    */
    class Batch
    {
    public:
        Batch() noexcept { ++batchDepth; }

        ~Batch()
        {
            if (--batchDepth == 0)
                if (auto* pending = std::exchange (batchPending, nullptr))
                    pending->countAndWake();
        }

        Batch (const Batch&) = delete;
        Batch& operator= (const Batch&) = delete;
    };

    /** Any thread, after an event or task was queued for this signal's device thread. */
    void eventQueued() noexcept
    {
        if (batchDepth > 0 && (batchPending == nullptr || batchPending == this))
        {
            batchPending = this;
            return;
        }

        countAndWake();
    }

    /** The device thread, before it looks for work: what to hand to waitForEvents afterwards. */
    unsigned int getNumQueued() const noexcept { return numQueued.load(); }

    /**
        Any thread: ends the device thread's current or next sleep. Counted as
        queued too, so that a wake-up between the thread's look for work and
        its sleep is not lost: the thread sleeps with no time limit.
    */
    void wakeUp() noexcept
    {
        numQueued.fetch_add (1);
        wakeCount.fetch_add (1);

        // Every sleeper: a test may sleep on the signal beside the engine's device thread.
        WakeWord::wakeAll (wakeCount);
    }

    /** How many wake-ups went out to this signal's sleepers (wraps). Any thread. */
    std::uint32_t getNumWakeUps() const noexcept { return wakeCount.load(); }

    /**
        The device thread: sleeps until woken or for at most the given time
        (WakeWord::noTimeout: until woken), unless something was queued since
        getNumQueued returned numSeen.
        Returns true when it was woken or found something queued.
    */
    bool waitForEvents (int milliseconds, unsigned int numSeen) noexcept
    {
        // A wake-up from now on changes the word, and a sleep on the old value then ends at once.
        const auto wakes = wakeCount.load();
        sleepers.fetch_add (1);
        wakePending.store (false);

        if (numQueued.load() != numSeen)
        {
            sleepers.fetch_sub (1);
            return true;
        }

        WakeWord::waitWhileEquals (wakeCount, wakes, milliseconds);
        sleepers.fetch_sub (1);
        return wakeCount.load() != wakes;
    }

    /** Sleeps as above, taking only what is queued from now on as a reason to wake. */
    bool waitForEvents (int milliseconds) noexcept { return waitForEvents (milliseconds, getNumQueued()); }

private:
    void countAndWake() noexcept
    {
        // Counted before the sleepers are read, both in one order with the
        // sleeper's own count and read (sequentially consistent): either the
        // sleeper sees the count move, or this sees the sleeper and wakes it.
        // A sleeper already woken but not yet running costs no second system
        // call: the flag, cleared by each sleeper before it looks at the count,
        // says that a wake-up is on its way.
        numQueued.fetch_add (1);

        if (sleepers.load() > 0 && ! wakePending.exchange (true))
            wakeUp();
    }

    // A batch holds back the wake of one signal, the one its thread queued for first.
    static inline thread_local int batchDepth = 0;
    static inline thread_local DeviceEventSignal* batchPending = nullptr;

    std::atomic<std::uint32_t> wakeCount { 0 }; // wraps; only compared for change
    std::atomic<int> sleepers { 0 };
    std::atomic<unsigned int> numQueued { 0 }; // wraps; only compared for change
    std::atomic<bool> wakePending { false };   // an event's wake-up went out since a sleeper last looked
};
