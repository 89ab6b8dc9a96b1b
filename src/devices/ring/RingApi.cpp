/*
 * Turns the payload bytes of the ring's messages into typed records. Each reader compares the
 * payload's length with the record's fixed size before it touches a byte, so the fixed offsets
 * that follow stay inside the span. Readers of records with floats also refuse values that are not
 * finite. A payload longer than its record is accepted and the rest ignored.
 */
#include "devices/ring/RingApi.h"

#include <bit>
#include <cmath>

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
    // Put together byte by byte, so neither the host's byte order nor the alignment of the offset
    // matters: the bytes 00 00 80 3f give 0x3f800000, which is 1.0f.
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
    // Offset 93 is not a multiple of four; floatAt copes because it never reads a float in place.
    record.tapValue = floatAt (payload, 93);

    // Clamping lets a NaN through: a record the ring garbled must not reach the mappings.
    if (! (std::isfinite (record.roll) && std::isfinite (record.pitch) && std::isfinite (record.yaw) &&
           std::isfinite (record.tapValue)))
        return std::nullopt;

    return record;
}

std::optional<BatteryRecord> readBattery (std::span<const std::byte> payload) noexcept
{
    if (payload.size() < BatteryRecord::size)
        return std::nullopt;

    const BatteryRecord record { floatAt (payload, 4), byteAt (payload, 8) != 0 };

    if (! std::isfinite (record.percentage))
        return std::nullopt;

    return record;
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
