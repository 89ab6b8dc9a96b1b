/*
 * Holds the installed DeviceUsers pointer in an atomic, without owning it; null before any
 * install.
 */
#include "devices/DeviceUsers.h"

#include <atomic>

namespace
{
std::atomic<DeviceUsers*> installedUsers { nullptr };
}

DeviceUsers* DeviceUsers::get() noexcept
{
    return installedUsers.load();
}

void DeviceUsers::install (DeviceUsers* usersToUse) noexcept
{
    installedUsers.store (usersToUse);
}
