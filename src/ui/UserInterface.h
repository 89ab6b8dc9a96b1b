#pragma once

#include "core/ServiceOwner.h"
#include "ui/UserInterfaceSlot.h"

class Engine;

/**
    The owner of what the windows share: the tool windows, the inspector, the
    scene selection and clipboard, the tooltips and the icon cache. Each is
    made on first use. It belongs to the engine it is made with, which offers
    it to the windows handed that engine until it goes: the program makes one
    after its engine and destroys it, once its own windows have closed, before
    the engine; each test of the windows makes one with its engine. What is
    handed no engine (the look-and-feel, the painting helpers and the icon
    widgets) draws with the icons of the user interface made last.
*/
class UserInterface final : public ServiceOwner<UserInterfaceSlot>
{
public:
    explicit UserInterface (Engine& engineToServe);
    ~UserInterface() override;

    /**
        The user interface made last and still living (the program's own), for
        what draws icons without being handed an engine; nullptr when none
        lives. Message thread.
    */
    static UserInterface* getLatest() noexcept;

    /** The user interface of the engine, or nullptr when it has none (a window may outlive it). */
    static UserInterface* of (const Engine& engine) noexcept;

    /** The service of the engine's user interface, made on first use; nullptr without one or once it is closing. */
    template <typename Service>
    static Service* serviceOf (const Engine& engine)
    {
        auto* userInterface = of (engine);
        return userInterface != nullptr ? userInterface->get<Service>() : nullptr;
    }

    /** The service of the engine's user interface when it exists; makes nothing. */
    template <typename Service>
    static Service* findServiceOf (const Engine& engine) noexcept
    {
        auto* userInterface = of (engine);
        return userInterface != nullptr ? userInterface->find<Service>() : nullptr;
    }

private:
    Engine& engine; // offers this user interface until it goes
};
