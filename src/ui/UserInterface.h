#pragma once

#include "core/EngineRegistration.h"
#include "core/ServiceTable.h"
#include "ui/DialogWindowManager.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/UserInterfaceSlot.h"
#include "ui/look/Icons.h"
#include "ui/look/Tooltips.h"
#include "ui/scene/SceneItemSelection.h"

class Engine;

/**
    The owner of what the windows share: the tool windows, the inspector, the
    scene selection and clipboard, the tooltips and the icon cache, all made
    with it. It belongs to the engine it is made with, which offers it to the
    windows handed that engine until it goes: the program makes one after its
    engine and destroys it, once its own windows have closed, before the
    engine; each test of the windows makes one with its engine. What is handed
    no engine (the look-and-feel, the painting helpers and the icon widgets)
    draws with the icons of the user interface made last.
*/
class UserInterface final
{
public:
    explicit UserInterface (Engine& engineToServe);
    ~UserInterface();

    UserInterface (const UserInterface&) = delete;
    UserInterface& operator= (const UserInterface&) = delete;

    /**
        The user interface made last and still living (the program's own), for
        what draws icons without being handed an engine; nullptr when none
        lives. Message thread.
    */
    static UserInterface* getLatest() noexcept;

    /** The user interface of the engine, or nullptr when it has none (a window may outlive it). */
    static UserInterface* of (const Engine& engine) noexcept;

    /** The service; nullptr once it has begun to go. Any thread. */
    template <typename Service>
    Service* find() const noexcept
    {
        return services.find<Service>();
    }

    /** The service of the engine's user interface; nullptr without one or once the service has begun to go. */
    template <typename Service>
    static Service* serviceOf (const Engine& engine) noexcept
    {
        auto* userInterface = of (engine);
        return userInterface != nullptr ? userInterface->find<Service>() : nullptr;
    }

private:
    /**
        Offers the user interface through its engine, and as the latest, from
        before its first service is made until its last has gone: a service on
        its way out still reaches those not gone yet through the engine.
    */
    class Offer
    {
    public:
        Offer (Engine& engine, UserInterface& userInterface);
        ~Offer();

    private:
        UserInterface& userInterface;
        EngineRegistration registration;
    };

    Offer offer;
    ServiceTable<UserInterfaceSlot> services;

    // Each is made after what it uses; they go in the reverse order, which is the order of their slots.
    OwnedService<ondo::Icons> icons;
    OwnedService<Tooltips> tooltips;
    OwnedService<SceneItems> sceneItems;
    OwnedService<InspectorContainerComponent> inspector;
    OwnedService<DialogWindowManager> dialogWindows;
};
