#include "devices/DeviceUserInterface.h"

#include <atomic>

namespace
{
std::atomic<DeviceUserInterface*> installedInterface { nullptr };
}

DeviceUserInterface* DeviceUserInterface::get() noexcept { return installedInterface.load(); }

void DeviceUserInterface::install (DeviceUserInterface* interfaceToUse) noexcept
{
    installedInterface.store (interfaceToUse);
}
