#include "platform/VirtualMidiDriver.h"

#include "platform/AlsaVirtualMidiDriver.h"

#include <atomic>

namespace
{
std::atomic<VirtualMidiDriver*> installedDriver { nullptr };
}

VirtualMidiDriver& VirtualMidiDriver::get() noexcept
{
    if (auto* d = installedDriver.load (std::memory_order_acquire))
        return *d;

    static AlsaVirtualMidiDriver systemDriver;
    return systemDriver;
}

void VirtualMidiDriver::install (VirtualMidiDriver* driverToUse) noexcept
{
    installedDriver.store (driverToUse, std::memory_order_release);
}
