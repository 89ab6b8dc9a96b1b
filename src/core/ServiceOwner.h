#pragma once

#include "core/ServiceTable.h"
#include "core/ThreadChecks.h"

#include <array>
#include <atomic>
#include <iostream>
#include <mutex>
#include <type_traits>

/**
    Owner of the services of one kind (the engine's, or the user interface's):
    objects made on first use, each in a slot of the Slot enumeration, and
    destroyed in the order of their slots when the owner goes. Only the owner
    gives its services out: code reaches a service through the owner it was
    handed (its engine), never through a process-wide one.

    Only the message thread makes a service, on its first request; any thread
    finds one that exists. Once the owner has begun to take its services down
    it makes none again: a late request finds the ones not yet destroyed, or
    nothing.

    A service class declares itself with KORVEL_DECLARE_SERVICE; it may have a
    member ownerStopping(), which the owner calls on every service, in slot
    order, before it destroys the first one. One that names its owner's class
    as OwnerType is made with a reference to its owner (its engine), which it
    keeps.
*/
template <typename Slot>
class ServiceOwner
{
public:
    static constexpr auto numSlots = (size_t) Slot::count;

    ServiceOwner() noexcept = default;

    ServiceOwner (const ServiceOwner&) = delete;
    ServiceOwner& operator= (const ServiceOwner&) = delete;

    virtual ~ServiceOwner() { tearDown(); }

    /**
        The service, made now when it does not exist yet (on the message
        thread only); nullptr once the teardown has begun and it is gone.
    */
    template <typename Service>
    Service* get()
    {
        auto& entry = entryOf<Service>();

        if (auto* existing = entry.object.load (std::memory_order_acquire))
            return static_cast<Service*> (existing);

        const std::lock_guard<std::recursive_mutex> lock (creationLock);

        if (auto* existing = entry.object.load (std::memory_order_acquire))
            return static_cast<Service*> (existing);

        // Made on the message thread alone, where the program makes its owner and windows: another thread finds
        // what exists and is refused the rest, rather than making a service (and its threads) from wherever it runs.
        if (! ThreadChecks::isMessageThread())
        {
#if KORVEL_THREAD_CHECKS
            ThreadChecks::reportWrongThread ("the message thread", Service::serviceName);
#endif
            return nullptr;
        }

        if (tearingDown.load() || closed.load())
        {
            refuse (Service::serviceName, "was asked for after shutdown; it is not made again");
            return nullptr;
        }

        if (entry.beingMade)
        {
            refuse (Service::serviceName, "was asked for while it was being made");
            return nullptr;
        }

        entry.beingMade = true;
        auto* made = make<Service>();
        entry.beingMade = false;

        entry.destroy = [] (void* object) { delete static_cast<Service*> (object); };
        entry.stop = [] (void* object)
        {
            if constexpr (requires (Service & s) { s.ownerStopping(); })
                static_cast<Service*> (object)->ownerStopping();
        };
        entry.object.store (made, std::memory_order_release);
        return made;
    }

    /** The service when it exists; makes nothing. Any thread. */
    template <typename Service>
    Service* find() const noexcept
    {
        return static_cast<Service*> (entryOf<Service>().object.load (std::memory_order_acquire));
    }

    /** Whether the owner has begun to take its services down. */
    bool isTearingDown() const noexcept { return tearingDown.load(); }

    /**
        Makes no service from now on; those made stay until the owner goes.
        The program calls it as it begins to quit, so that what it closes
        first cannot bring back a service (and its thread) nobody would stop.
    */
    void closeToNewServices() noexcept { closed.store (true); }

    /** Whether a request now would find the service or nothing, rather than make it. */
    bool isClosedToNewServices() const noexcept { return closed.load() || tearingDown.load(); }

protected:
    /**
        Tells every service that the owner is stopping, then destroys them in
        slot order. A derived owner calls it first in its destructor, while
        what it adds to the services still exists; later calls do nothing.
    */
    void tearDown()
    {
        {
            const std::lock_guard<std::recursive_mutex> lock (creationLock);

            if (tearingDown.exchange (true))
                return;
        }

        for (auto& entry : entries)
            if (auto* object = entry.object.load())
                entry.stop (object);

        // Each goes while those after it still exist, so that it can still reach them on its way out; it is
        // found no more from the moment it begins to go.
        for (auto& entry : entries)
            if (auto* object = entry.object.exchange (nullptr))
                entry.destroy (object);
    }

private:
    template <typename Service>
    Service* make()
    {
        if constexpr (requires { typename Service::OwnerType; })
            return new Service (static_cast<typename Service::OwnerType&> (*this));
        else
            return new Service();
    }

    struct Entry
    {
        std::atomic<void*> object { nullptr };
        void (*destroy) (void*) = nullptr;
        void (*stop) (void*) = nullptr;
        bool beingMade = false;
    };

    template <typename Service>
    Entry& entryOf() const noexcept
    {
        static_assert (std::is_same_v<decltype (Service::serviceSlot), const Slot>,
                       "the service belongs to another kind of owner");
        return entries[(size_t) Service::serviceSlot];
    }

    static void refuse (const char* name, const char* what)
    {
        std::cerr << "Korvel: " << name << " " << what << "." << std::endl;
    }

    mutable std::array<Entry, numSlots> entries {};
    std::recursive_mutex creationLock;
    std::atomic<bool> tearingDown { false };
    std::atomic<bool> closed { false };
};
