#include "ui/UserInterface.h"

#include "core/Engine.h"
#include "core/ThreadChecks.h"

#include <algorithm>
#include <vector>

namespace
{
// In the order they were made; made and destroyed on the message thread, as are the windows that draw.
std::vector<UserInterface*>& living()
{
    static std::vector<UserInterface*> userInterfaces;
    return userInterfaces;
}
} // namespace

UserInterface::Offer::Offer (Engine& engineToServe, UserInterface& owner)
    : userInterface (owner),
      registration (engineToServe.provide<UserInterface> (owner))
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    living().push_back (&userInterface);
}

UserInterface::Offer::~Offer()
{
    registration.release();
    auto& all = living();
    all.erase (std::remove (all.begin(), all.end(), &userInterface), all.end());
}

UserInterface::UserInterface (Engine& engineToServe)
    : offer (engineToServe, *this),
      icons (services),
      tooltips (services),
      sceneItems (services),
      inspector (services, *icons),
      dialogWindows (services)
{
}

UserInterface::~UserInterface() = default;

UserInterface* UserInterface::getLatest() noexcept { return living().empty() ? nullptr : living().back(); }

UserInterface* UserInterface::of (const Engine& engine) noexcept { return engine.findProvided<UserInterface>(); }
