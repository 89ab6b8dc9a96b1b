#pragma once

#include "core/EngineRegistration.h"
#include "core/ServiceTable.h"
#include "ui/UserInterfaceSlots.h"

class Engine;

/**
    Where the windows find the services of their engine's user interface (the
    tool windows, the inspector, the scene selection, the tooltips, the icon
    cache): a window includes this and the header of the one service it uses,
    not the others. The user interface (UserInterface), which makes and owns
    them, is one; the engine offers it from before its first service is made
    until its last has gone.
*/
class UserInterfaceServices
{
public:
    UserInterfaceServices (const UserInterfaceServices&) = delete;
    UserInterfaceServices& operator= (const UserInterfaceServices&) = delete;

    /**
        The user interface made last and still living (the program's own), for
        what draws icons without being handed an engine; nullptr when none
        lives. Message thread.
    */
    static UserInterfaceServices* getLatest() noexcept;

    /** The user interface of the engine, or nullptr when it has none (a window may outlive it). */
    static UserInterfaceServices* of (const Engine& engine) noexcept;

    /** The service; nullptr once it has begun to go. Any thread. */
    template <typename Service>
    Service* find() const noexcept
    {
        return services.find<Service>();
    }

    /**
        The service, for a service made after it (which goes before it): one
        reached before it was made or after it went ends the program.
    */
    template <typename Service>
    Service& service() const noexcept
    {
        // Through the table: the members are still being made when a service made after this one asks for it.
        auto* found = find<Service>();

        if (found == nullptr)
            ThreadChecks::reportBrokenLifetime (
                "a user-interface service was reached before it was made or after it went.");

        return *found;
    }

    /**
        The service of the engine's user interface, for a window or what one
        does: the windows live only while their engine's user interface does,
        so one reached without it ends the program.
    */
    template <typename Service>
    static Service& service (const Engine& engine) noexcept
    {
        auto* userInterface = of (engine);

        if (userInterface == nullptr)
            ThreadChecks::reportBrokenLifetime ("a window reached the user interface of an engine that has none.");

        return userInterface->service<Service>();
    }

    /**
        The service of the engine's user interface; nullptr without one or once
        the service has begun to go. Only for what may run then (as the
        program closes); elsewhere service (engine).
    */
    template <typename Service>
    static Service* serviceOf (const Engine& engine) noexcept
    {
        auto* userInterface = of (engine);
        return userInterface != nullptr ? userInterface->find<Service>() : nullptr;
    }

protected:
    /** Offers these services through the engine, and as the latest, until they go. Message thread. */
    explicit UserInterfaceServices (Engine& engineToServe);
    ~UserInterfaceServices();

    ServiceTable<UserInterfaceSlots> services;

private:
    EngineRegistration registration;
};
