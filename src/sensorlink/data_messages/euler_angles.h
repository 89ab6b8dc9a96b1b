/*
 * Describes Euler angle records, three angles in degrees, to the shared decoder and CSV writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_EulerAnglesMessage>
{
    static constexpr char identifier = 'A';
    static constexpr bool isText = false;
    // Roll, pitch, yaw is also the heading order. A binary line is 9 + 4 * 3 + 1 = 22 bytes.
    static constexpr std::array<float SENSORLINK_EulerAnglesMessage::*, 3> fields {
        &SENSORLINK_EulerAnglesMessage::roll, &SENSORLINK_EulerAnglesMessage::pitch, &SENSORLINK_EulerAnglesMessage::yaw
    };
    static constexpr const char* csvFileName = "EulerAngles.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Roll (deg),Pitch (deg),Yaw (deg)\n";
};
} // namespace sensorlib
