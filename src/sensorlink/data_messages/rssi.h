/*
 * Describes signal strength records to the shared decoder and CSV writer, as a percentage and a
 * power in dBm.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_RssiMessage>
{
    static constexpr char identifier = 'W';
    static constexpr bool isText = false;
    // Percentage precedes power. Two floats make a binary line of 9 + 4 * 2 + 1 = 18 bytes.
    static constexpr std::array<float SENSORLINK_RssiMessage::*, 2> fields { &SENSORLINK_RssiMessage::percentage,
                                                                             &SENSORLINK_RssiMessage::power };
    static constexpr const char* csvFileName = "Rssi.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Percentage (%),Power (dBm)\n";
};
} // namespace sensorlib
