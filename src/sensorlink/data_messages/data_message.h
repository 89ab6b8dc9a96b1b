#pragma once

#include "sensorlink/data_messages/ahrs_status.h"
#include "sensorlink/data_messages/battery.h"
#include "sensorlink/data_messages/data_message_traits.h"
#include "sensorlink/data_messages/earth_acceleration.h"
#include "sensorlink/data_messages/error.h"
#include "sensorlink/data_messages/euler_angles.h"
#include "sensorlink/data_messages/helpers.h"
#include "sensorlink/data_messages/high_g_accelerometer.h"
#include "sensorlink/data_messages/inertial.h"
#include "sensorlink/data_messages/linear_acceleration.h"
#include "sensorlink/data_messages/magnetometer.h"
#include "sensorlink/data_messages/notification.h"
#include "sensorlink/data_messages/quaternion.h"
#include "sensorlink/data_messages/rotation_matrix.h"
#include "sensorlink/data_messages/rssi.h"
#include "sensorlink/data_messages/serial_accessory.h"
#include "sensorlink/data_messages/temperature.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <variant>

namespace sensorlib
{
/** The fifteen data message records, in the order of their dispatch tags (4 to 18). */
using DataMessageRecords =
    std::tuple<SENSORLINK_InertialMessage, SENSORLINK_MagnetometerMessage, SENSORLINK_QuaternionMessage,
               SENSORLINK_RotationMatrixMessage, SENSORLINK_EulerAnglesMessage, SENSORLINK_LinearAccelerationMessage,
               SENSORLINK_EarthAccelerationMessage, SENSORLINK_AhrsStatusMessage, SENSORLINK_HighGAccelerometerMessage,
               SENSORLINK_TemperatureMessage, SENSORLINK_BatteryMessage, SENSORLINK_RssiMessage,
               SENSORLINK_SerialAccessoryMessage, SENSORLINK_NotificationMessage, SENSORLINK_ErrorMessage>;

/** A data message seen without its type, for consumers that treat all messages alike (the CSV writer). */
class DataMessage
{
public:
    virtual ~DataMessage() = default;

    virtual std::string csvFileName() const = 0;
    virtual std::string csvHeadings() const = 0;
    virtual std::string csvRow() const = 0;
};

/** The CSV row of one record: timestamp, then the floats with six decimals, or the text with unprintable bytes as
 * spaces. */
template <typename Record>
std::string csvRowOf (const Record& record);

std::string csvTimestamp (std::uint64_t timestamp);
void appendCsvFloat (std::string& row, float value);
void appendCsvText (std::string& row, const char* text, std::uint64_t length);

template <typename Record>
std::string csvRowOf (const Record& record)
{
    auto row = csvTimestamp (record.timestamp);

    if constexpr (MessageTraits<Record>::isText)
    {
        row += ',';
        appendCsvText (row, record.text, record.text_length);
    }
    else
    {
        for (auto field : MessageTraits<Record>::fields)
            appendCsvFloat (row, record.*field);
    }

    row += '\n';
    return row;
}

/** An owned copy of one record behind the type-free interface. */
template <typename Record>
class DataMessageOf final : public DataMessage
{
public:
    explicit DataMessageOf (const Record& r) : record (r) {}

    std::string csvFileName() const override { return MessageTraits<Record>::csvFileName; }
    std::string csvHeadings() const override { return MessageTraits<Record>::csvHeadings; }
    std::string csvRow() const override { return csvRowOf (record); }

    Record record;
};

template <typename Record>
using DecodeResult = std::variant<Record, ReceiveError>;

namespace detail
{
inline std::uint64_t readU64 (const std::uint8_t* p) noexcept
{
    std::uint64_t v = 0;

    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];

    return v;
}

inline float readF32 (const std::uint8_t* p) noexcept
{
    const std::uint32_t bits = static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8) |
                               (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
    return std::bit_cast<float> (bits);
}

constexpr std::size_t binaryHeader = 9; // identifier and timestamp
} // namespace detail

/**
    Decodes one line (escapes already removed, ending with its line feed) as
    the message type Record, in its text or its binary form.
*/
template <typename Record>
DecodeResult<Record> parseDataMessage (std::span<const std::uint8_t> line) noexcept
{
    using Traits = MessageTraits<Record>;
    Record record {};

    if (line.empty())
        return ReceiveError::InvalidIdentifier;

    const auto n = line.size();

    if (line[0] == static_cast<std::uint8_t> (Traits::identifier))
    {
        if (! isValidUtf8 (line))
            return ReceiveError::InvalidTextFields;

        TextLineReader reader (line);

        if (! reader.readIdentifier() || ! reader.readComma())
            return ReceiveError::InvalidTextFields;

        const auto timestamp = reader.readTimestamp();

        if (! timestamp)
            return ReceiveError::InvalidTextFields;

        record.timestamp = *timestamp;

        if constexpr (Traits::isText)
        {
            if (! reader.readComma())
                return ReceiveError::InvalidTextFields;

            const auto text = reader.readText();

            if (! text)
                return ReceiveError::InvalidTextFields;

            toTextField (*text, record.text, record.text_length);
        }
        else
        {
            for (auto field : Traits::fields)
            {
                if (! reader.readComma())
                    return ReceiveError::InvalidTextFields;

                const auto value = reader.readFloat();

                if (! value)
                    return ReceiveError::InvalidTextFields;

                record.*field = *value;
            }
        }

        return record;
    }

    if (line[0] == binaryIdentifier (Traits::identifier))
    {
        if constexpr (Traits::isText)
        {
            if (n < detail::binaryHeader + 1)
                return ReceiveError::InvalidBinaryLength;

            // The record holds 255 bytes of text; the rest of a longer one is left out, as in the text form.
            record.timestamp = detail::readU64 (line.data() + 1);
            const auto length = std::min<std::size_t> (n - detail::binaryHeader - 1, 255);
            std::memcpy (record.text, line.data() + detail::binaryHeader, length);
            record.text_length = length;
        }
        else
        {
            if (n != detail::binaryHeader + 4 * Traits::fields.size() + 1)
                return ReceiveError::InvalidBinaryLength;

            record.timestamp = detail::readU64 (line.data() + 1);
            auto* p = line.data() + detail::binaryHeader;

            for (auto field : Traits::fields)
            {
                record.*field = detail::readF32 (p);
                p += 4;
            }
        }

        return record;
    }

    return ReceiveError::InvalidIdentifier;
}

/** The fifteen CSV file names, in dispatch-tag order. */
std::span<const char* const> csvFileNames() noexcept;

/** The heading line of a CSV file name, or nullptr for a name of none of the types. */
const char* csvHeadingsFor (std::string_view fileName) noexcept;
} // namespace sensorlib
