#pragma once

#include "sensorlink/thread_priority.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sensorlib
{
/**
    One registered callback's state, shared by every copy of its list entry:
    whether it has been removed, and how many of its calls are running. A
    call counts itself in before it looks at the flag and a removal sets the
    flag before it counts, so a removal that finds no call running knows that
    none will start.
*/
struct CallbackGate
{
    std::atomic<bool> removed { false };
    std::atomic<std::uint32_t> running { 0 };
};

namespace detail
{
/** A call running on this thread, and the one it runs within: what a removal made from within a call must not wait for.
 */
struct RunningCall
{
    const void* owner;
    const RunningCall* outer;
};

inline const RunningCall*& innermostCallOnThisThread() noexcept
{
    thread_local const RunningCall* innermost = nullptr;
    return innermost;
}
} // namespace detail

/** True while the calling thread runs a callback of this owner (a dispatcher, a listener), however deep. */
inline bool isInCallbackOf (const void* owner) noexcept
{
    for (auto* call = detail::innermostCallOnThisThread(); call != nullptr; call = call->outer)
        if (call->owner == owner)
            return true;

    return false;
}

/**
    Runs `invoke` unless the callback has been removed, counted as a running
    call of it. Allocates nothing and never waits.
*/
template <typename Invoke>
void callThroughGate (const void* owner, CallbackGate& gate, Invoke&& invoke)
{
    struct Counted
    {
        CallbackGate& gate;
        detail::RunningCall call;

        Counted (CallbackGate& g, const void* owner) : gate (g), call { owner, detail::innermostCallOnThisThread() }
        {
            gate.running.fetch_add (1);
            detail::innermostCallOnThisThread() = &call;
        }

        ~Counted()
        {
            detail::innermostCallOnThisThread() = call.outer;

            // Nobody waits but a removal, and the notice makes no system call while nobody does.
            if (gate.running.fetch_sub (1) == 1)
                gate.running.notify_all();
        }
    };

    const Counted counted (gate, owner);

    if (! gate.removed.load())
        invoke();
}

/**
    Returns once no call of a removed callback is running. From within a call
    of the same owner it returns at once: that call, or the one this thread
    runs it within, could not end while this waited.
*/
inline void waitUntilNotRunning (const void* owner, CallbackGate& gate)
{
    if (isInCallbackOf (owner))
        return;

    for (auto running = gate.running.load(); running != 0; running = gate.running.load())
        gate.running.wait (running);
}

/**
    Callbacks of one kind with their ids, in the order they were added. Calls
    run on a snapshot without the list's lock, so a callback may add or remove
    callbacks; a removed callback is not called again, whatever snapshot a
    caller still holds.
*/
template <typename Fn>
struct CallbackList
{
    struct Entry
    {
        std::uint64_t id;
        Fn callback;
        std::shared_ptr<CallbackGate> gate;
    };

    // Taken for each message by a receive thread that delivers (perhaps in real time) and by whoever adds or removes.
    PriorityInheritingMutex mutex;
    std::shared_ptr<const std::vector<Entry>> entries = std::make_shared<const std::vector<Entry>>();
    std::atomic<std::size_t> count { 0 }; // read without the lock by senders

    void add (std::uint64_t id, Fn callback)
    {
        auto gate = std::make_shared<CallbackGate>();
        std::lock_guard lock (mutex);
        auto copy = std::make_shared<std::vector<Entry>> (*entries);
        copy->push_back ({ id, std::move (callback), std::move (gate) });
        entries = std::move (copy);
        count = entries->size();
    }

    bool empty() const noexcept { return count.load() == 0; }

    /** Takes the callback out of the list and stops its further calls; its gate, or nothing when the id is not here. */
    std::shared_ptr<CallbackGate> remove (std::uint64_t id)
    {
        std::lock_guard lock (mutex);
        std::shared_ptr<CallbackGate> removed;

        for (auto& e : *entries)
            if (e.id == id)
                removed = e.gate;

        if (removed == nullptr)
            return nullptr;

        removed->removed = true;
        auto copy = std::make_shared<std::vector<Entry>>();

        for (auto& e : *entries)
            if (e.id != id)
                copy->push_back (e);

        entries = std::move (copy);
        count = entries->size();
        return removed;
    }

    std::shared_ptr<const std::vector<Entry>> snapshot()
    {
        std::lock_guard lock (mutex);
        return entries;
    }

    /** Calls every callback of a snapshot in order, each through its gate, with what `call` hands it. */
    template <typename Call>
    void callEach (const void* owner, Call&& call)
    {
        // Held by name: a callback may replace the list while it runs.
        const auto all = snapshot();

        for (auto& entry : *all)
            callThroughGate (owner, *entry.gate, [&] { call (entry.callback); });
    }
};
} // namespace sensorlib
