/*
 * Lets the shared decoder and CSV writer handle AHRS status records, whose four flags travel as
 * floats.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_AhrsStatusMessage>
{
    static constexpr char identifier = 'U';
    static constexpr bool isText = false;
    // Order matters three times: text fields, binary floats and CSV columns follow it. Binary
    // lines must be 9 + 4 * 4 + 1 = 26 bytes.
    static constexpr std::array<float SENSORLINK_AhrsStatusMessage::*, 4> fields {
        &SENSORLINK_AhrsStatusMessage::initialising, &SENSORLINK_AhrsStatusMessage::angular_rate_recovery,
        &SENSORLINK_AhrsStatusMessage::acceleration_recovery, &SENSORLINK_AhrsStatusMessage::magnetic_recovery
    };
    static constexpr const char* csvFileName = "AhrsStatus.csv";
    static constexpr const char* csvHeadings =
        "Timestamp (us),Initialising,Angular Rate Recovery,Acceleration Recovery,Magnetic Recovery\n";
};
} // namespace sensorlib
