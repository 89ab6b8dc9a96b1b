#include "platform/VirtualMidiDriver.h"

#include "platform/AlsaVirtualMidiDriver.h"
#include "platform/PlatformSeams.h"

VirtualMidiDriver& VirtualMidiDriver::get() noexcept
{
    if (auto* inUse = PlatformSeams::findInUse<VirtualMidiDriver>())
        return *inUse;

    return system();
}

VirtualMidiDriver& VirtualMidiDriver::system() noexcept
{
    static AlsaVirtualMidiDriver systemOwn;
    return systemOwn;
}
