/*
 * Describes temperature records, a single value in degrees Celsius, to the shared decoder and CSV
 * writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_TemperatureMessage>
{
    static constexpr char identifier = 'T';
    static constexpr bool isText = false;
    // One float makes a binary line of 9 + 4 + 1 = 14 bytes.
    static constexpr std::array<float SENSORLINK_TemperatureMessage::*, 1> fields {
        &SENSORLINK_TemperatureMessage::temperature
    };
    static constexpr const char* csvFileName = "Temperature.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Temperature (degC)\n";
};
} // namespace sensorlib
