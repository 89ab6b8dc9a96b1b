/*
 * Makes one ALSA driver on the first call and shares it afterwards.
 */
#include "platform/VirtualMidiDriver.h"

#include "platform/AlsaVirtualMidiDriver.h"

VirtualMidiDriver& VirtualMidiDriver::system() noexcept
{
    static AlsaVirtualMidiDriver systemOwn { MidiSequencer::system() };
    return systemOwn;
}
