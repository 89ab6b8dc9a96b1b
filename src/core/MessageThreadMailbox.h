#pragma once

#include "core/ThreadChecks.h"
#include "platform/MessageThreadWakeUp.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <utility>

/**
    What a live thread (the device thread, a driver's receive thread) hands to
    the message thread: a fixed ring of values that one thread at a time fills
    without waiting, locking or allocating, and that the message thread
    empties as soon as the wake-up reaches it, in the order they were posted.
    A full ring drops the value and counts it.

    Its owner may also keep latest values of its own (a parameter's live value
    beside a flag) and call wake() once it has set them: the delivery on the
    message thread then ends with afterDelivery, where the owner reads them.

    Made, emptied and destroyed on the message thread.
*/
template <typename Type, int capacity>
class MessageThreadMailbox final : private MessageThreadWakeUp::Client
{
public:
    using Delivery = std::function<void (Type&)>;

    explicit MessageThreadMailbox (Delivery deliverOneToUse, std::function<void()> afterDeliveryToUse = {})
        : deliverOne (std::move (deliverOneToUse)),
          afterDelivery (std::move (afterDeliveryToUse))
    {
        KORVEL_ASSERT_MESSAGE_THREAD;
        MessageThreadWakeUp::addClient (*this);
    }

    ~MessageThreadMailbox() override
    {
        KORVEL_ASSERT_MESSAGE_THREAD;
        MessageThreadWakeUp::removeClient (*this);
    }

    /** One posting thread at a time. False, and counted, when the ring is full. */
    bool post (const Type& value) noexcept
    {
        {
            const auto scope = fifo.write (1);

            if (scope.blockSize1 == 0)
            {
                dropped.fetch_add (1, std::memory_order_relaxed);
                return false;
            }

            slots[(size_t) scope.startIndex1] = value;
        }

        wake();
        return true;
    }

    /** Asks for a delivery without a value, for what the owner keeps beside the ring. Any thread. */
    void wake() noexcept
    {
        if (! pending.exchange (true))
            MessageThreadWakeUp::wake();
    }

    /** Hands over everything waiting now, as the wake-up does. Message thread. */
    void deliverNow()
    {
        KORVEL_ASSERT_MESSAGE_THREAD;

        // Cleared first: what is posted from here on asks for a wake-up of its own.
        pending.store (false);

        for (auto ready = fifo.getNumReady(); ready > 0; --ready)
        {
            Type value;

            {
                const auto scope = fifo.read (1);
                // Moved out, so that the posting thread's next write frees nothing.
                value = std::move (slots[(size_t) scope.startIndex1]);
            }

            if (deliverOne)
                deliverOne (value);
        }

        if (afterDelivery)
            afterDelivery();
    }

    int getNumDropped() const noexcept { return dropped.load (std::memory_order_relaxed); }

private:
    void wokenUp() override
    {
        if (pending.load())
            deliverNow();
    }

    Delivery deliverOne;
    std::function<void()> afterDelivery;
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<Type, (size_t) capacity + 1> slots {};
    std::atomic<bool> pending { false };
    std::atomic<int> dropped { 0 };

    JUCE_DECLARE_NON_COPYABLE (MessageThreadMailbox)
};
