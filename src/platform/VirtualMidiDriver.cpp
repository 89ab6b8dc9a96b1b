#include "platform/VirtualMidiDriver.h"

#include "platform/AlsaVirtualMidiDriver.h"
#include "platform/PlatformSeams.h"

VirtualMidiDriver& VirtualMidiDriver::get() noexcept
{
    return PlatformSeams::inUseOrSystem<VirtualMidiDriver, AlsaVirtualMidiDriver>();
}
