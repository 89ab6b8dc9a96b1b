/*
 * Describes inertial records to the shared decoder and CSV writer, pairing gyroscope and
 * accelerometer readings under one timestamp.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_InertialMessage>
{
    static constexpr char identifier = 'I';
    static constexpr bool isText = false;
    // Gyroscope axes come before accelerometer axes on the line and in the headings. Six floats
    // make a binary line of 9 + 4 * 6 + 1 = 34 bytes.
    static constexpr std::array<float SENSORLINK_InertialMessage::*, 6> fields {
        &SENSORLINK_InertialMessage::gyroscope_x,     &SENSORLINK_InertialMessage::gyroscope_y,
        &SENSORLINK_InertialMessage::gyroscope_z,     &SENSORLINK_InertialMessage::accelerometer_x,
        &SENSORLINK_InertialMessage::accelerometer_y, &SENSORLINK_InertialMessage::accelerometer_z
    };
    static constexpr const char* csvFileName = "Inertial.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),Gyroscope X (deg/s),Gyroscope Y (deg/s),Gyroscope Z "
                                               "(deg/s),Accelerometer X (g),Accelerometer Y (g),Accelerometer Z (g)\n";
};
} // namespace sensorlib
