#include "ui/UserInterface.h"

#include "core/Engine.h"

UserInterface::UserInterface (Engine& engineToServe) : engine (engineToServe) { engine.provide<UserInterface> (this); }

UserInterface::~UserInterface()
{
    // The services may still reach the others through the engine while they go.
    tearDown();
    engine.withdraw<UserInterface> (this);
    leaveChain();
}

UserInterface* UserInterface::of (const Engine& engine) noexcept { return engine.findProvided<UserInterface>(); }
