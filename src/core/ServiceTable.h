#pragma once

#include "core/ThreadChecks.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

/**
    The services of one kind of owner (an engine, a user interface), each
    listed once, in the order in which they go when their owner goes (the
    reverse of the order in which they are made): the one list of them. A
    service's place in it is its slot in the owner's table, and the owner's
    members are made from it (ServiceMembers). It names the classes only, so
    a layer may list services of the layers above it.
*/
template <typename... Services>
struct ServiceList
{
    static constexpr size_t count = sizeof...(Services);

    /** How often the service is listed. */
    template <typename Service>
    static constexpr int timesListed = (int (std::is_same_v<Service, Services>) + ... + 0);

    /** The slot of a service of the list. */
    template <typename Service>
    static constexpr size_t slotOf() noexcept
    {
        static_assert (timesListed<Service> > 0, "the service belongs to another kind of owner");

        size_t slot = 0;
        (void) ((std::is_same_v<Service, Services> || (++slot, false)) || ...);
        return slot;
    }

    /** Whether each service is listed once: a second one would take the first one's slot. */
    static constexpr bool listsEachOnce = ((timesListed<Services> == 1) && ...);
};

/**
    Where the services of one owner are found: one entry per slot of its
    list. The owner keeps its services as members (ServiceMembers); each is
    entered here as it is made and taken out as it begins to go. Nothing here
    makes, owns or destroys a service.

    Any thread may find a service; one its owner does not keep (the core of
    an engine alone keeps none) is never found.
*/
template <typename List>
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

    /** Enters the service in its slot, which no other may hold: a second one would silently take its place. */
    template <typename Service>
    void enter (Service& service) noexcept
    {
        void* none = nullptr;
        const bool entered = entryOf<Service>().compare_exchange_strong (none, &service, std::memory_order_acq_rel);
        KORVEL_ASSERT_LIFETIME (entered, "a service was entered in a slot that another holds: its owner keeps two.");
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

        for (size_t slot = 0; slot < List::template slotOf<Service>(); ++slot)
            KORVEL_ASSERT_LIFETIME (entries[slot].load (std::memory_order_acquire) == nullptr,
                                    "a service went before one of an earlier slot: its owner keeps them out of order.");
    }

private:
    static_assert (List::listsEachOnce, "each service is listed once: a second one would take the first one's slot");

    template <typename Service>
    std::atomic<void*>& entryOf() const noexcept
    {
        return entries[List::template slotOf<Service>()];
    }

    mutable std::array<std::atomic<void*>, List::count> entries {};
};

/**
    A service kept as a member of its owner, entered in the owner's table from
    the moment it is made until it begins to go, so that what it reaches on its
    way out no longer finds it. The service itself lives on the heap: some hold
    their live path's fixed-size queues, too large for an owner on the stack.
*/
template <typename List, typename Service>
class OwnedService
{
public:
    /** Makes the service with the arguments (its owner and what it uses) and enters it in the table. */
    template <typename... Args>
    explicit OwnedService (ServiceTable<List>& tableToEnter, Args&&... args)
        : table (tableToEnter),
          service (new Service (std::forward<Args> (args)...))
    {
        table.enter (*service);
    }

    /** Made with its owner when the service's constructor takes one, else with nothing. */
    template <typename Owner>
    static OwnedService madeFor (ServiceTable<List>& table, Owner& owner)
    {
        if constexpr (requires { Service (owner); })
            return OwnedService (table, owner);
        else
            return OwnedService (table);
    }

    ~OwnedService() { table.leave (*service); }

    OwnedService (const OwnedService&) = delete;
    OwnedService& operator= (const OwnedService&) = delete;

    Service& operator*() noexcept { return *service; }
    Service* operator->() noexcept { return service.get(); }

private:
    ServiceTable<List>& table;
    const std::unique_ptr<Service> service;
};

/** One service of an owner's list as a member, after the members of the services listed after it. */
template <typename List, typename... Remaining>
class ServiceChain
{
protected:
    template <typename Owner>
    ServiceChain (ServiceTable<List>&, Owner&) noexcept
    {
    }
};

template <typename List, typename First, typename... Rest>
class ServiceChain<List, First, Rest...> : private ServiceChain<List, Rest...>
{
protected:
    template <typename Owner>
    ServiceChain (ServiceTable<List>& table, Owner& owner)
        : ServiceChain<List, Rest...> (table, owner),
          first (OwnedService<List, First>::madeFor (table, owner))
    {
    }

    template <typename Service>
    Service& get() noexcept
    {
        if constexpr (std::is_same_v<Service, First>)
            return *first;
        else
            return ServiceChain<List, Rest...>::template get<Service>();
    }

private:
    OwnedService<List, First> first;
};

/**
    Every service of an owner's list as a member of the owner, made from the
    list, so that the owner keeps each service once and no other: the last is
    made first and goes last, the first is made last and goes first, and each
    may reach those made before it (the later ones of the list) from its
    constructor on. Each is made with the owner when its constructor takes
    one, else with nothing.
*/
template <typename List>
class ServiceMembers;

template <typename... Services>
class ServiceMembers<ServiceList<Services...>> : private ServiceChain<ServiceList<Services...>, Services...>
{
public:
    using List = ServiceList<Services...>;

    /** Makes the services, entering each in the owner's table. */
    template <typename Owner>
    ServiceMembers (ServiceTable<List>& table, Owner& owner) : ServiceChain<List, Services...> (table, owner)
    {
    }

    /** The service, for its owner's whole life. */
    template <typename Service>
    Service& get() noexcept
    {
        static_assert (List::template timesListed<Service> == 1, "the service belongs to another kind of owner");
        return ServiceChain<List, Services...>::template get<Service>();
    }
};

/**
    Declares a service in a class, which its owner's list names (Classname is
    read by the build's check of the look-ups of services). The class's
    constructor may stay private: its owner makes it.
*/
#define KORVEL_DECLARE_SERVICE(Classname)                                                                              \
    template <typename, typename>                                                                                      \
    friend class ::OwnedService;
