#pragma once

#include "core/ServiceOwner.h"

/**
    The user interface's services, in the order in which the user interface
    destroys them: the windows and pages that may still refer to the engine's
    objects first, the caches last.
*/
enum class UserInterfaceSlot
{
    dialogWindows, // the tool windows, with the pages they own
    inspector,     // the inspector area, whose page may refer to the engine's objects
    sceneItems,    // the selection of scene tiles and the scene-item clipboard
    tooltips,      // the help texts
    icons,         // the icon cache
    count
};

/**
    The owner of what the windows share: the tool windows, the inspector, the
    scene selection and clipboard, the tooltips and the icon cache. Each is
    made on first use through its getInstance(). The program makes one after
    its engine and destroys it, once its own windows have closed, before the
    engine; each test of the user interface runs with a fresh one.
*/
class UserInterface final : public ServiceOwner<UserInterfaceSlot>
{
public:
    UserInterface() = default;
    ~UserInterface() override
    {
        tearDown();
        leaveChain();
    }

    /** The user interface made last and not yet destroyed, or nullptr. */
    static UserInterface* getCurrent() noexcept { return static_cast<UserInterface*> (ServiceOwner::getCurrent()); }
};
