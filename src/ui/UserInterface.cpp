#include "ui/UserInterface.h"

UserInterface::UserInterface (Engine& engineToServe) : UserInterfaceServices (engineToServe), members (services, *this)
{
}

UserInterface::~UserInterface() = default;

ondo::Icons& UserInterface::icons() noexcept
{
    // Through the table: the members are still being made when a service made after the icons asks for them.
    auto* found = services.find<ondo::Icons>();

    if (found == nullptr)
        ThreadChecks::reportBrokenLifetime ("the icons were reached before they were made or after they went.");

    return *found;
}
