#pragma once

#include "service/bootloader/BootloaderDeviceTable.h"
#include "service/bootloader/BootloaderHostOptions.h"
#include "service/bootloader/BootloaderSerialDriver.h"
#include "service/bootloader/FlashImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace bootloader
{
/** The bytes sent on an echoing line and not yet seen coming back, oldest first. */
class EchoBuffer
{
public:
    /** Room for the largest packet the host sends (6 bytes of frame, a 2048-byte row and 8 MAC bytes). */
    static constexpr std::size_t capacity = 4096;

    /** False when the buffer is full. */
    bool push (std::uint8_t byte) noexcept
    {
        if (count == capacity)
            return false;

        bytes[(head + count) % capacity] = byte;
        ++count;
        return true;
    }

    /** The oldest byte; the buffer must not be empty. */
    std::uint8_t pop() noexcept
    {
        const auto byte = bytes[head];
        head = (head + 1) % capacity;
        --count;
        return byte;
    }

    std::size_t size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }
    void clear() noexcept { head = count = 0; }

private:
    std::array<std::uint8_t, capacity> bytes {};
    std::size_t head = 0, count = 0;
};

/**
    Everything one run keeps besides its options: the port's driver, clock and
    echo buffer, and for the binary protocol the device, its image and the
    boot loader's properties. Created at the start of a run and gone at its end.
*/
struct BootloaderRun
{
    explicit BootloaderRun (BootloaderHostOptions& runOptions)
        : options (runOptions),
          driver (BootloaderSerialDriver::get()),
          clock (BootloaderClock::get())
    {
    }

    BootloaderHostOptions& options;
    BootloaderSerialDriver& driver;
    BootloaderClock& clock;
    EchoBuffer echo;
    bool portOpenedByName = false;

    std::vector<DeviceEntry> deviceTable;
    const DeviceEntry* device = nullptr;
    std::vector<RegionGeometry> geometry;
    FlashImage image;
    BootLoaderProperties properties;
    bool sendMacValues = false;

    BootLoaderPosition getBootLoaderPosition() const noexcept
    {
        return { properties.regionIndex, properties.placement, properties.size };
    }
};
} // namespace bootloader
