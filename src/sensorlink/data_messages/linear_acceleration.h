/*
 * Describes linear acceleration records to the shared decoder and CSV writer: a quaternion
 * followed by an acceleration in g.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_LinearAccelerationMessage>
{
    static constexpr char identifier = 'L';
    static constexpr bool isText = false;
    // The layout and the 38-byte binary length (9 + 4 * 7 + 1) match those of the earth
    // acceleration record, so only the identifier tells the two apart on the wire.
    static constexpr std::array<float SENSORLINK_LinearAccelerationMessage::*, 7> fields {
        &SENSORLINK_LinearAccelerationMessage::quaternion_w,   &SENSORLINK_LinearAccelerationMessage::quaternion_x,
        &SENSORLINK_LinearAccelerationMessage::quaternion_y,   &SENSORLINK_LinearAccelerationMessage::quaternion_z,
        &SENSORLINK_LinearAccelerationMessage::acceleration_x, &SENSORLINK_LinearAccelerationMessage::acceleration_y,
        &SENSORLINK_LinearAccelerationMessage::acceleration_z
    };
    static constexpr const char* csvFileName = "LinearAcceleration.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Quaternion W,Quaternion X,Quaternion Y,Quaternion "
                                               "Z,Acceleration X (g),Acceleration Y (g),Acceleration Z (g)\n";
};
} // namespace sensorlib
