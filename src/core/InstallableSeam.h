#pragma once

#include "core/Engine.h"

/**
    Base of an interface that the program or a test hands the current engine
    one implementation of at a time, for the engine to reach: Interface::get()
    gives the current engine's (or that of the engine it runs inside), or
    nullptr.
*/
template <typename Interface>
class InstallableSeam
{
public:
    virtual ~InstallableSeam() = default;

    static Interface* get() noexcept { return Engine::getBehaviourPart<Interface>(); }

    /** Into the current engine; nullptr takes the current engine's own one out. */
    static void install (Interface* implementation) noexcept
    {
        Engine::installBehaviourPart<Interface> (implementation);
    }

    /** Out of every running engine that has it. */
    static void uninstall (Interface* implementation) noexcept
    {
        Engine::uninstallBehaviourPart<Interface> (implementation);
    }
};
