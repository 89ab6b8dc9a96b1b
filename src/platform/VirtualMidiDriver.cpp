#include "platform/VirtualMidiDriver.h"

#include "platform/InstalledOrSystem.h"
#include "platform/AlsaVirtualMidiDriver.h"

VirtualMidiDriver& VirtualMidiDriver::get() noexcept
{
    return InstalledOrSystem<VirtualMidiDriver, AlsaVirtualMidiDriver>::get();
}

void VirtualMidiDriver::install (VirtualMidiDriver* driverToUse) noexcept
{
    InstalledOrSystem<VirtualMidiDriver, AlsaVirtualMidiDriver>::install (driverToUse);
}
