#pragma once

#include <atomic>

/**
    One dispatcher thread at a time handles a device's messages. A replaced
    connection may still drain its queue on its own thread while the new one
    streams: the thread that finds the turn taken drops its message instead of
    racing the other through the device's state, or waiting for it. In steady
    state one connection's single dispatcher thread always finds it free.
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
