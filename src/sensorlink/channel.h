#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace sensorlib
{
/**
    An unbounded first-in first-out channel between threads. Items leave in
    the order in which they were sent, across all sending threads. The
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
    /** False when the receiving side has gone; the item is then dropped. */
    bool send (T item)
    {
        bool wasEmpty = false;

        {
            std::lock_guard lock (mutex);

            if (receiverClosed || senderClosed)
                return false;

            wasEmpty = items.empty();
            items.push_back (std::move (item));
        }

        // Only a receiver that found the channel empty waits for a notice.
        if (wasEmpty)
            available.notify_one();

        return true;
    }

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
        std::lock_guard lock (mutex);
        items.swap (batch);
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

private:
    std::mutex mutex;
    std::condition_variable available;
    std::vector<T> items;
    bool senderClosed = false;
    bool receiverClosed = false;
};
} // namespace sensorlib
