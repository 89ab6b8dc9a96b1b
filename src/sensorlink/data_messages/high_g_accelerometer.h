/*
 * Describes high-g accelerometer records, three axes in g, to the shared decoder and CSV writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_HighGAccelerometerMessage>
{
    static constexpr char identifier = 'H';
    static constexpr bool isText = false;
    // The x, y, z order is shared by the line and the headings. A binary line is 9 + 4 * 3 + 1 =
    // 22 bytes.
    static constexpr std::array<float SENSORLINK_HighGAccelerometerMessage::*, 3> fields {
        &SENSORLINK_HighGAccelerometerMessage::x, &SENSORLINK_HighGAccelerometerMessage::y,
        &SENSORLINK_HighGAccelerometerMessage::z
    };
    static constexpr const char* csvFileName = "HighGAccelerometer.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),X (g),Y (g),Z (g)\n";
};
} // namespace sensorlib
