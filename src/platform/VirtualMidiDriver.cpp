#include "platform/VirtualMidiDriver.h"

#include "platform/AlsaVirtualMidiDriver.h"
#include "platform/PlatformSeams.h"

VirtualMidiDriver& VirtualMidiDriver::get() noexcept { return PlatformSeams::inUseOrOwnSystem<VirtualMidiDriver>(); }

VirtualMidiDriver& VirtualMidiDriver::system() noexcept
{
    static AlsaVirtualMidiDriver systemOwn;
    return systemOwn;
}
