/*
 * Describes orientation quaternion records to the shared decoder and CSV writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_QuaternionMessage>
{
    static constexpr char identifier = 'Q';
    static constexpr bool isText = false;
    // The scalar part w comes first. Code that stores quaternions as x, y, z, w must not reorder
    // this list to suit itself, since the line layout and headings depend on it. A binary line is
    // 9 + 4 * 4 + 1 = 26 bytes.
    static constexpr std::array<float SENSORLINK_QuaternionMessage::*, 4> fields { &SENSORLINK_QuaternionMessage::w,
                                                                                   &SENSORLINK_QuaternionMessage::x,
                                                                                   &SENSORLINK_QuaternionMessage::y,
                                                                                   &SENSORLINK_QuaternionMessage::z };
    static constexpr const char* csvFileName = "Quaternion.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),W,X,Y,Z\n";
};
} // namespace sensorlib
