#pragma once

#include <atomic>

/**
    One library thread at a time handles a device's messages (a connection's
    dispatcher thread, or its receive thread where that delivers). A replaced
    connection may still deliver on its own thread while the new one
    streams: the thread that finds the turn taken drops its message instead of
    racing the other through the device's state, or waiting for it, so a
    real-time receive thread never waits here. In steady state the one
    delivering thread of the one connection always finds it free.
*/
class DeliveryTurn
{
public:
    explicit DeliveryTurn (std::atomic_flag& turnToTake) noexcept
        : turn (turnToTake),
          taken (! turnToTake.test_and_set (std::memory_order_acquire))
    {
    }

    ~DeliveryTurn()
    {
        if (taken)
            turn.clear (std::memory_order_release);
    }

    explicit operator bool() const noexcept { return taken; }

    DeliveryTurn (const DeliveryTurn&) = delete;
    DeliveryTurn& operator= (const DeliveryTurn&) = delete;

private:
    std::atomic_flag& turn;
    const bool taken;
};
