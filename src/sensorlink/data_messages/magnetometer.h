/*
 * Describes magnetometer records, three axes in arbitrary units, to the shared decoder and CSV
 * writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_MagnetometerMessage>
{
    static constexpr char identifier = 'M';
    static constexpr bool isText = false;
    // Binary lines are 22 bytes, like other three-float types, so the identifier alone separates
    // them.
    static constexpr std::array<float SENSORLINK_MagnetometerMessage::*, 3> fields {
        &SENSORLINK_MagnetometerMessage::x, &SENSORLINK_MagnetometerMessage::y, &SENSORLINK_MagnetometerMessage::z
    };
    static constexpr const char* csvFileName = "Magnetometer.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),X (a.u.),Y (a.u.),Z (a.u.)\n";
};
} // namespace sensorlib
