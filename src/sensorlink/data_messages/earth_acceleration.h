/*
 * Describes earth acceleration records to the shared decoder and CSV writer: an orientation
 * quaternion followed by an acceleration in g.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_EarthAccelerationMessage>
{
    static constexpr char identifier = 'E';
    static constexpr bool isText = false;
    // The quaternion comes first with w leading, then the acceleration. Seven floats make a binary
    // line of 9 + 4 * 7 + 1 = 38 bytes; reordering them would put values under the wrong headings.
    static constexpr std::array<float SENSORLINK_EarthAccelerationMessage::*, 7> fields {
        &SENSORLINK_EarthAccelerationMessage::quaternion_w,   &SENSORLINK_EarthAccelerationMessage::quaternion_x,
        &SENSORLINK_EarthAccelerationMessage::quaternion_y,   &SENSORLINK_EarthAccelerationMessage::quaternion_z,
        &SENSORLINK_EarthAccelerationMessage::acceleration_x, &SENSORLINK_EarthAccelerationMessage::acceleration_y,
        &SENSORLINK_EarthAccelerationMessage::acceleration_z
    };
    static constexpr const char* csvFileName = "EarthAcceleration.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Quaternion W,Quaternion X,Quaternion Y,Quaternion "
                                               "Z,Acceleration X (g),Acceleration Y (g),Acceleration Z (g)\n";
};
} // namespace sensorlib
