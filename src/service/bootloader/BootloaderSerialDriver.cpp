/*
 * Hands out the serial driver and the clock: the installed one when there is one, otherwise a
 * system one built on the first call. Only a pointer is kept, so an installed object must outlive
 * its use; installing null brings the system's back.
 */
#include "service/bootloader/BootloaderSerialDriver.h"

#include "service/bootloader/TermiosSerialDriver.h"

#include <atomic>

namespace
{
std::atomic<BootloaderSerialDriver*> installedDriver { nullptr };
std::atomic<BootloaderClock*> installedClock { nullptr };
} // namespace

BootloaderSerialDriver& BootloaderSerialDriver::get() noexcept
{
    static TermiosSerialDriver system;
    auto* installed = installedDriver.load();
    return installed != nullptr ? *installed : system;
}

void BootloaderSerialDriver::install (BootloaderSerialDriver* driverToUse) noexcept { installedDriver = driverToUse; }

BootloaderClock& BootloaderClock::get() noexcept
{
    static SteadyBootloaderClock system;
    auto* installed = installedClock.load();
    return installed != nullptr ? *installed : system;
}

void BootloaderClock::install (BootloaderClock* clockToUse) noexcept { installedClock = clockToUse; }
