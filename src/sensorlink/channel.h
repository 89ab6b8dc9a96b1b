#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace sensorlib
{
/**
    An unbounded first-in first-out channel between threads. Items leave in
    the order in which they were sent, across all sending threads. The
    sending side is closed by its owner (the receiver drains what is left
    and then sees the end); the receiving side is closed by the thread that
    takes items, after which sends are refused.
*/
template <typename T>
class Channel
{
public:
    /** False when the receiving side has gone; the item is then dropped. */
    bool send (T item)
    {
        {
            std::lock_guard lock (mutex);

            if (receiverClosed || senderClosed)
                return false;

            items.push_back (std::move (item));
        }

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
        items.pop_front();
        return item;
    }

    /** Waits for the next item; nothing once the sending side is closed and everything has been taken. */
    std::optional<T> receive()
    {
        std::unique_lock lock (mutex);
        available.wait (lock, [this] { return ! items.empty() || senderClosed; });

        if (items.empty())
            return std::nullopt;

        auto item = std::move (items.front());
        items.pop_front();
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
        std::lock_guard lock (mutex);
        receiverClosed = true;
        items.clear();
    }

    bool isReceivingClosed() const
    {
        std::lock_guard lock (mutex);
        return receiverClosed;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable available;
    std::deque<T> items;
    bool senderClosed = false;
    bool receiverClosed = false;
};
} // namespace sensorlib
