#pragma once

#include "core/GracePeriodReclaimer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

/**
    A value that the live path reads on every pass (a device list, a listener
    list, a trained model) while another thread replaces it now and then. A
    reader never waits and allocates nothing: it finds the whole value last
    published and keeps it for as long as its Reader lives. A writer copies,
    changes and publishes; a replaced value is freed once no reader can still
    be looking at it.
*/
template <typename Type>
class PublishedSnapshot
{
public:
    explicit PublishedSnapshot (Type initial = {}) { publishLocked (std::move (initial)); }

    /**
        Publishes a changed copy of the value. Any thread; writers take turns.
        Returns true when every replaced value has been freed already (here,
        outside the writers' lock).
    */
    template <typename Change>
    bool update (Change&& change)
    {
        {
            const std::lock_guard<std::mutex> l (writeLock);
            auto copy = *owned;
            change (copy);
            publishLocked (std::move (copy));
        }

        return reclaimer.reclaim();
    }

    /** Replaces the value whole, as update() does. */
    bool publish (Type replacement)
    {
        {
            const std::lock_guard<std::mutex> l (writeLock);
            publishLocked (std::move (replacement));
        }

        return reclaimer.reclaim();
    }

    /** Frees the replaced values no reader can still see; false when one still might. Never waits. */
    bool reclaim() { return reclaimer.reclaim(); }

    /**
        Waits until no reader can still see a replaced value: once this returns,
        nothing reached only through one is used any more. Never on a reader's
        own thread while it reads.
    */
    void waitForReaders()
    {
        while (! reclaimer.reclaim())
            std::this_thread::yield();
    }

    /** The value as it was published when the reader was made, kept while the reader lives. Any thread. */
    class Reader
    {
    public:
        explicit Reader (const PublishedSnapshot& snapshot) noexcept
            : section (snapshot.reclaimer),
              value (*snapshot.current.load (std::memory_order_acquire))
        {
        }

        const Type& operator*() const noexcept { return value; }
        const Type* operator->() const noexcept { return &value; }

        Reader (const Reader&) = delete;
        Reader& operator= (const Reader&) = delete;

    private:
        GracePeriodReclaimer::ReadSection section;
        const Type& value;
    };

private:
    void publishLocked (Type value)
    {
        auto replacement = std::make_shared<const Type> (std::move (value));
        current.store (replacement.get(), std::memory_order_release);
        reclaimer.retire (std::exchange (owned, std::move (replacement)));
    }

    GracePeriodReclaimer reclaimer;
    std::mutex writeLock;
    std::atomic<const Type*> current { nullptr };
    std::shared_ptr<const Type> owned;

    PublishedSnapshot (const PublishedSnapshot&) = delete;
    PublishedSnapshot& operator= (const PublishedSnapshot&) = delete;
};

/**
    Listeners that a live thread calls for every message, added and removed on
    other threads: the live thread takes no lock, and a listener that is
    removed is called no more once remove() returns.
*/
template <typename ListenerType>
class PublishedListenerList
{
public:
    /** Null and already listed ones are ignored. Any thread. */
    void add (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.update (
                [listener] (auto& list)
                {
                    if (std::find (list.begin(), list.end(), listener) == list.end())
                        list.push_back (listener);
                });
    }

    /**
        Waits for a call still being made to the listener from the list as it
        was, unless the caller is the thread that calls the listeners: then the
        call in progress may still reach it, later ones do not.
    */
    void remove (ListenerType* listener, bool onCallingThread = false)
    {
        listeners.update ([listener] (auto& list)
                          { list.erase (std::remove (list.begin(), list.end(), listener), list.end()); });

        if (! onCallingThread)
            listeners.waitForReaders();
    }

    void clear() { listeners.publish ({}); }

    /** Calls fn (ListenerType&) for each listener, in the order they were added. Any thread, no lock. */
    template <typename Fn>
    void call (Fn&& fn) const
    {
        const typename Snapshot::Reader list (listeners);

        for (auto* listener : *list)
            fn (*listener);
    }

private:
    using Snapshot = PublishedSnapshot<std::vector<ListenerType*>>;
    Snapshot listeners;
};
