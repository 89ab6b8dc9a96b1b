#pragma once

#include "sensorlink/ffi/sensorlink_records.h"

#include <array>
#include <cstdint>

namespace sensorlib
{
/** Why one received line gave no message; the numbers travel with receive-error items. */
enum class ReceiveError : std::uint8_t
{
    LineTooLong = 0,
    InvalidIdentifier = 1,
    InvalidJson = 2,
    JsonNotAnObject = 3,
    JsonNotSingleKeyValue = 4,
    MuxLineTooShort = 5,
    InvalidEscape = 6,
    InvalidBinaryLength = 7,
    InvalidTextFields = 8,
    JsonReencodingFailed = 9,
};

/**
    What the decoder and the CSV writer know of one message type: its text
    identifier (the binary one has the top bit set), its float fields in line
    order or that it carries text, and its CSV file name and heading line.
    Specialised once per record in the header named after the type.
*/
template <typename Record>
struct MessageTraits;

constexpr std::uint8_t binaryIdentifier (char textIdentifier) noexcept
{
    return static_cast<std::uint8_t> (static_cast<std::uint8_t> (textIdentifier) | 0x80u);
}
} // namespace sensorlib
