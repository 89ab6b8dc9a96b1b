/*
 * Describes serial accessory records, which carry text instead of floats, to the shared decoder
 * and CSV writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_SerialAccessoryMessage>
{
    static constexpr char identifier = 'S';
    // Unprintable bytes stay in the record and become spaces only in CSV rows.
    static constexpr bool isText = true;
    static constexpr const char* csvFileName = "SerialAccessory.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),String\n";
};
} // namespace sensorlib
