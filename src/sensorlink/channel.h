#pragma once

#include "sensorlink/wakeup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sensorlib
{
/**
    A first-in first-out channel between threads, unbounded or holding at most
    a given number of items. Items leave in the order in which they were
    sent, across all sending threads. The
    sending side is closed by its owner (the receiver drains what is left
    and then sees the end); the receiving side is closed by the thread that
    takes items, after which sends are refused.

    Items are taken in batches by swapping vectors, so that once both sides'
    vectors have grown to the traffic, sending allocates nothing and the
    receiving thread wakes once per batch rather than once per item.
*/
template <typename T>
class Channel
{
public:
    /**
        0 for no bound; otherwise a send finding this many items queued is
        refused. A receiver that sleeps on a socket rather than on the channel
        gives its wake-up, notified whenever an item lands in an empty channel.
    */
    explicit Channel (std::size_t maximumItems = 0, std::shared_ptr<Wakeup> wakeOnSend = nullptr)
        : capacity (maximumItems),
          wakeup (std::move (wakeOnSend))
    {
    }

    enum class Sent
    {
        yes,
        full,   // a bounded channel holds its maximum: the item is dropped
        closed, // nobody takes items any more: the item is dropped
    };

    /** Queues the item unless the channel is closed or full. Never waits. */
    Sent offer (T item)
    {
        bool wasEmpty = false;

        {
            std::lock_guard lock (mutex);

            if (receiverClosed || senderClosed)
                return Sent::closed;

            if (capacity != 0 && items.size() >= capacity)
                return Sent::full;

            wasEmpty = items.empty();
            items.push_back (std::move (item));
            queued.store (true, std::memory_order_release);
        }

        // Only a receiver that found the channel empty waits for a notice: items sent after this one are taken
        // with it, by the receiver that this notice wakes.
        if (wasEmpty)
        {
            available.notify_one();

            if (wakeup != nullptr)
                wakeup->notify();
        }

        return Sent::yes;
    }

    /** False when the receiving side has gone or the channel is full; the item is then dropped. Never waits. */
    bool send (T item) { return offer (std::move (item)) == Sent::yes; }

    /** The next item without waiting. */
    std::optional<T> tryReceive()
    {
        std::lock_guard lock (mutex);

        if (items.empty())
            return std::nullopt;

        auto item = std::move (items.front());
        items.erase (items.begin());
        return item;
    }

    /** Replaces `batch` with everything queued, without waiting; false when nothing was queued. */
    bool tryReceiveAll (std::vector<T>& batch)
    {
        batch.clear();

        // A transport thread asks on every turn: with nothing queued it takes no lock a sender holds.
        if (! queued.load (std::memory_order_acquire))
            return false;

        std::lock_guard lock (mutex);
        items.swap (batch);
        queued.store (! items.empty(), std::memory_order_relaxed);
        return ! batch.empty();
    }

    /**
        Waits until something is queued and replaces `batch` with all of it;
        false once the sending side is closed and everything has been taken.
    */
    bool receiveAll (std::vector<T>& batch)
    {
        batch.clear();
        std::unique_lock lock (mutex);
        available.wait (lock, [this] { return ! items.empty() || senderClosed; });
        items.swap (batch);
        return ! batch.empty();
    }

    /** The next item, waiting for one until the deadline at most. */
    template <typename Clock, typename Duration>
    std::optional<T> receiveUntil (std::chrono::time_point<Clock, Duration> deadline)
    {
        std::unique_lock lock (mutex);

        if (! available.wait_until (lock, deadline, [this] { return ! items.empty(); }))
            return std::nullopt;

        auto item = std::move (items.front());
        items.erase (items.begin());
        return item;
    }

    /** No more items will be sent; the receiver drains what is queued. */
    void closeSending()
    {
        {
            std::lock_guard lock (mutex);
            senderClosed = true;
        }

        available.notify_all();
    }

    /** Nobody takes items any more: later sends are refused and what is queued is dropped. */
    void closeReceiving()
    {
        std::vector<T> dropped;
        std::lock_guard lock (mutex);
        receiverClosed = true;
        items.swap (dropped);
    }

    /** The items queued now. */
    std::size_t size()
    {
        std::lock_guard lock (mutex);
        return items.size();
    }

private:
    const std::size_t capacity;
    const std::shared_ptr<Wakeup> wakeup;
    std::mutex mutex;
    std::condition_variable available;
    std::vector<T> items;
    std::atomic<bool> queued { false }; // set with the first item queued, cleared when tryReceiveAll() takes them
    bool senderClosed = false;
    bool receiverClosed = false;
};
} // namespace sensorlib
