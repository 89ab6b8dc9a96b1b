#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

/**
    The ring's API: messages of a 4-byte header and a payload, carried on one
    GATT characteristic. These are the messages and payload records this
    program uses, read at their fixed lengths; numbers are little-endian,
    floats IEEE 754 single precision.
*/
namespace halo::RingApi
{
/** The ring's API service and characteristic, as the adapter's tree writes UUIDs. */
inline constexpr const char* serviceUuid = "65e9296c-8dfb-11ea-bc55-0242ac130003";
inline constexpr const char* characteristicUuid = "65e92bb1-8dfb-11ea-bc55-0242ac130003";

/** What every message the program sends is. The type of received messages is not looked at. */
inline constexpr std::uint8_t requestType = 1;

/** Message ids. */
enum Id : std::uint8_t
{
    dataStream = 1,
    battery = 2,
    deviceInformation = 3,
    buttonEvent = 4,
    setForwards = 7,
    ledDisplay = 8
};

inline constexpr std::size_t headerSize = 4;
inline constexpr std::size_t numLeds = 45, numLedRows = 5, numLedColumns = 9;

/** The header of a message. */
struct Query
{
    std::uint8_t type = requestType;
    std::uint8_t id = 0;
    std::uint16_t payloadSize = 0;

    std::array<std::uint8_t, headerSize> toBytes() const noexcept
    {
        return { type, id, (std::uint8_t) (payloadSize & 0xff), (std::uint8_t) (payloadSize >> 8) };
    }

    /** The header at the start of a decoded message; nothing when it is shorter than a header. */
    static std::optional<Query> fromBytes (std::span<const std::uint8_t> message) noexcept
    {
        if (message.size() < headerSize)
            return std::nullopt;

        return Query { message[0], message[1], (std::uint16_t) (message[2] | (message[3] << 8)) };
    }

    bool operator== (const Query&) const = default;
};

/** Id 1: the orientation and tap part of the 105-byte data-stream record. */
struct DataStreamRecord
{
    static constexpr std::size_t size = 105;

    float roll = 0.0f, pitch = 0.0f, yaw = 0.0f; // radians
    bool tapped = false;
    float tapValue = 0.0f;
};

/** Id 2: the 12-byte battery record. */
struct BatteryRecord
{
    static constexpr std::size_t size = 12;

    float percentage = 0.0f; // 0 to 100
    bool charging = false;
};

/** Id 3: the version at the start of the 35-byte device-information record. */
struct DeviceInformationRecord
{
    static constexpr std::size_t size = 35;

    std::uint8_t major = 0, minor = 0, patch = 0;
};

/** Id 4: the 8-byte button record. */
struct ButtonRecord
{
    static constexpr std::size_t size = 8;

    std::uint8_t button = 0; // 0 A, 1 B, 2 C
    std::uint8_t action = 0;
};

// Each reads its record from a payload, or gives nothing when the payload is shorter than the record.
std::optional<DataStreamRecord> readDataStream (std::span<const std::byte> payload) noexcept;
std::optional<BatteryRecord> readBattery (std::span<const std::byte> payload) noexcept;
std::optional<DeviceInformationRecord> readDeviceInformation (std::span<const std::byte> payload) noexcept;
std::optional<ButtonRecord> readButton (std::span<const std::byte> payload) noexcept;
} // namespace halo::RingApi
