/*
 * Describes battery records to the shared decoder and CSV writer; even the charging status is
 * carried as a float.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_BatteryMessage>
{
    static constexpr char identifier = 'B';
    static constexpr bool isText = false;
    // Three floats give a binary line of 9 + 4 * 3 + 1 = 22 bytes.
    static constexpr std::array<float SENSORLINK_BatteryMessage::*, 3> fields {
        &SENSORLINK_BatteryMessage::percentage, &SENSORLINK_BatteryMessage::voltage,
        &SENSORLINK_BatteryMessage::charging_status
    };
    static constexpr const char* csvFileName = "Battery.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Percentage (%),Voltage (V),Charging Status\n";
};
} // namespace sensorlib
