#include "ui/UserInterfaceServices.h"

#include "core/Engine.h"
#include "core/ThreadChecks.h"

#include <algorithm>
#include <vector>

namespace
{
// In the order they were made; made and destroyed on the message thread, as are the windows that draw.
std::vector<UserInterfaceServices*>& living()
{
    static std::vector<UserInterfaceServices*> userInterfaces; // process-wide: the latest draws the icons
    return userInterfaces;
}
} // namespace

UserInterfaceServices::UserInterfaceServices (Engine& engineToServe)
    : registration (engineToServe.provide<UserInterfaceServices> (*this))
{
    KORVEL_ASSERT_MESSAGE_THREAD;
    living().push_back (this);
}

UserInterfaceServices::~UserInterfaceServices()
{
    registration.release();
    auto& all = living();
    all.erase (std::remove (all.begin(), all.end(), this), all.end());
}

UserInterfaceServices* UserInterfaceServices::getLatest() noexcept
{
    return living().empty() ? nullptr : living().back();
}

UserInterfaceServices* UserInterfaceServices::of (const Engine& engine) noexcept
{
    return engine.findProvided<UserInterfaceServices>();
}
