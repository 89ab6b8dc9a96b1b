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

UserInterface::UserInterface (Engine& engineToServe) : engine (engineToServe)
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    engine.provide<UserInterface> (this);
    living().push_back (this);
}

UserInterface::~UserInterface()
{
    // The services may still reach the others through the engine while they go.
    tearDown();
    engine.withdraw<UserInterface> (this);
    auto& all = living();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

UserInterface* UserInterface::getLatest() noexcept { return living().empty() ? nullptr : living().back(); }

UserInterface* UserInterface::of (const Engine& engine) noexcept { return engine.findProvided<UserInterface>(); }
