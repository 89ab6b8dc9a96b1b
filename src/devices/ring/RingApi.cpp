#include "devices/ring/RingApi.h"

#include <bit>

namespace halo::RingApi
{
namespace
{
std::uint8_t byteAt (std::span<const std::byte> payload, std::size_t offset) noexcept
{
    return (std::uint8_t) payload[offset];
}

float floatAt (std::span<const std::byte> payload, std::size_t offset) noexcept
{
    const std::uint32_t bits =
        (std::uint32_t) byteAt (payload, offset) | ((std::uint32_t) byteAt (payload, offset + 1) << 8) |
        ((std::uint32_t) byteAt (payload, offset + 2) << 16) | ((std::uint32_t) byteAt (payload, offset + 3) << 24);
    return std::bit_cast<float> (bits);
}
} // namespace

std::optional<DataStreamRecord> readDataStream (std::span<const std::byte> payload) noexcept
{
    if (payload.size() < DataStreamRecord::size)
        return std::nullopt;

    DataStreamRecord record;
    record.roll = floatAt (payload, 68);
    record.pitch = floatAt (payload, 72);
    record.yaw = floatAt (payload, 76);
    record.tapped = byteAt (payload, 92) != 0;
    record.tapValue = floatAt (payload, 93);
    return record;
}

std::optional<BatteryRecord> readBattery (std::span<const std::byte> payload) noexcept
{
    if (payload.size() < BatteryRecord::size)
        return std::nullopt;

    return BatteryRecord { floatAt (payload, 4), byteAt (payload, 8) != 0 };
}

std::optional<DeviceInformationRecord> readDeviceInformation (std::span<const std::byte> payload) noexcept
{
    if (payload.size() < DeviceInformationRecord::size)
        return std::nullopt;

    return DeviceInformationRecord { byteAt (payload, 0), byteAt (payload, 1), byteAt (payload, 2) };
}

std::optional<ButtonRecord> readButton (std::span<const std::byte> payload) noexcept
{
    if (payload.size() < ButtonRecord::size)
        return std::nullopt;

    return ButtonRecord { byteAt (payload, 0), byteAt (payload, 1) };
}
} // namespace halo::RingApi
