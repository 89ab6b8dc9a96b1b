/*
 * Constructs the base, which registers with the engine, before the services themselves.
 */
#include "ui/UserInterface.h"

UserInterface::UserInterface (Engine& engineToServe) : UserInterfaceServices (engineToServe), members (services, *this)
{
}

UserInterface::~UserInterface() = default;
