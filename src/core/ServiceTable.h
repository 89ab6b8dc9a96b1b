#pragma once

#include "core/ThreadChecks.h"

#include <array>
#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

/**
    Where the services of one owner (an engine, a user interface) are found:
    one entry per slot of the Slot enumeration. The owner keeps its services
    as members (OwnedService), made in the order in which they depend on each
    other; each is entered here as it is made and taken out as it begins to
    go. Nothing here makes, owns or destroys a service.

    Any thread may find a service; a service of a slot its owner does not
    keep is never found.
*/
template <typename Slot>
class ServiceTable
{
public:
    ServiceTable() noexcept = default;
    ServiceTable (const ServiceTable&) = delete;
    ServiceTable& operator= (const ServiceTable&) = delete;

    /** The service while its owner keeps it; nullptr for one it does not keep, or once it has begun to go. */
    template <typename Service>
    Service* find() const noexcept
    {
        return static_cast<Service*> (entryOf<Service>().load (std::memory_order_acquire));
    }

    template <typename Service>
    void enter (Service& service) noexcept
    {
        entryOf<Service>().store (&service, std::memory_order_release);
    }

    /**
        Takes the service out, while it is the one entered. The slots are in
        the order in which the services go: every service of an earlier slot
        must have gone already.
    */
    template <typename Service>
    void leave (Service& service) noexcept
    {
        void* expected = &service;
        entryOf<Service>().compare_exchange_strong (expected, nullptr, std::memory_order_acq_rel);

        for (size_t slot = 0; slot < (size_t) Service::serviceSlot; ++slot)
            KORVEL_ASSERT_LIFETIME (entries[slot].load (std::memory_order_acquire) == nullptr,
                                    "a service went before one of an earlier slot: its owner keeps them out of order.");
    }

    /**
        Whether the services name every slot once: what an owner that keeps a
        service of each slot checks of them at compile time.
    */
    template <typename... Services>
    static constexpr bool fillEverySlotOnce() noexcept
    {
        std::array<int, (size_t) Slot::count> named {};
        (++named[(size_t) Services::serviceSlot], ...);

        for (auto count : named)
            if (count != 1)
                return false;

        return true;
    }

private:
    template <typename Service>
    std::atomic<void*>& entryOf() const noexcept
    {
        static_assert (std::is_same_v<decltype (Service::serviceSlot), const Slot>,
                       "the service belongs to another kind of owner");
        return entries[(size_t) Service::serviceSlot];
    }

    mutable std::array<std::atomic<void*>, (size_t) Slot::count> entries {};
};

/**
    A service kept as a member of its owner, entered in the owner's table from
    the moment it is made until it begins to go, so that what it reaches on its
    way out no longer finds it. The service itself lives on the heap: some hold
    their live path's fixed-size queues, too large for an owner on the stack.
*/
template <typename Service>
class OwnedService
{
public:
    using Table = ServiceTable<std::remove_const_t<decltype (Service::serviceSlot)>>;

    /** Makes the service with the arguments (its owner and what it uses) and enters it in the table. */
    template <typename... Args>
    explicit OwnedService (Table& tableToEnter, Args&&... args)
        : table (tableToEnter),
          service (new Service (std::forward<Args> (args)...))
    {
        table.enter (*service);
    }

    ~OwnedService() { table.leave (*service); }

    OwnedService (const OwnedService&) = delete;
    OwnedService& operator= (const OwnedService&) = delete;

    Service& operator*() noexcept { return *service; }
    Service* operator->() noexcept { return service.get(); }

private:
    Table& table;
    const std::unique_ptr<Service> service;
};

/**
    Declares a service in a class: slotValue is its slot in its owner's table
    (Classname is read by the build's check of the look-ups of services).
    The class's constructor may stay private: its owner makes it.
*/
#define KORVEL_DECLARE_SERVICE(Classname, slotValue)                                                                   \
    static constexpr auto serviceSlot = slotValue;                                                                     \
    template <typename>                                                                                                \
    friend class ::OwnedService;
