#pragma once

#include <array>
#include <atomic>
#include <cstdlib>
#include <iostream>

/**
    A table of pointers keyed by their interface type, one pointer per type,
    which any thread may read without locking: the engine keeps what its
    services offer to the layers below them, and what the program around it
    hands in, in such tables. The table owns nothing.
*/
class InterfaceTable
{
public:
    static constexpr int capacity = 64;

    /** Sets the pointer for the interface; nullptr clears it. */
    template <typename Interface>
    void set (Interface* part) noexcept
    {
        slotFor<Interface>().store (part, std::memory_order_release);
    }

    /** Clears the pointer for the interface only while it is this one; returns whether it was. */
    template <typename Interface>
    bool clear (Interface* part) noexcept
    {
        void* expected = part;
        return slotFor<Interface>().compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel);
    }

    template <typename Interface>
    Interface* get() const noexcept
    {
        return static_cast<Interface*> (slotFor<Interface>().load (std::memory_order_acquire));
    }

private:
    // Every interface used in any table gets the next free index at its first use.
    static int nextIndex() noexcept
    {
        static std::atomic<int> count { 0 }; // process-wide: one index per interface type
        const auto index = count.fetch_add (1);

        if (index >= capacity)
        {
            std::cerr << "Korvel: more interface types than InterfaceTable::capacity." << std::endl;
            std::abort();
        }

        return index;
    }

    template <typename Interface>
    static int indexOf() noexcept
    {
        static const int index = nextIndex();
        return index;
    }

    template <typename Interface>
    std::atomic<void*>& slotFor() const noexcept
    {
        return slots[(size_t) indexOf<Interface>()];
    }

    mutable std::array<std::atomic<void*>, capacity> slots {};
};
