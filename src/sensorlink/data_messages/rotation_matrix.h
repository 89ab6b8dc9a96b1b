/*
 * Describes rotation matrix records to the shared decoder and CSV writer, with the nine elements
 * as separate floats.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_RotationMatrixMessage>
{
    static constexpr char identifier = 'R';
    static constexpr bool isText = false;
    // Elements run xx, xy, xz, then the y and z groups; swapping the two letters would transpose
    // the matrix. A binary line is 9 + 4 * 9 + 1 = 46 bytes.
    static constexpr std::array<float SENSORLINK_RotationMatrixMessage::*, 9> fields {
        &SENSORLINK_RotationMatrixMessage::xx, &SENSORLINK_RotationMatrixMessage::xy,
        &SENSORLINK_RotationMatrixMessage::xz, &SENSORLINK_RotationMatrixMessage::yx,
        &SENSORLINK_RotationMatrixMessage::yy, &SENSORLINK_RotationMatrixMessage::yz,
        &SENSORLINK_RotationMatrixMessage::zx, &SENSORLINK_RotationMatrixMessage::zy,
        &SENSORLINK_RotationMatrixMessage::zz
    };
    static constexpr const char* csvFileName = "RotationMatrix.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),XX,XY,XZ,YX,YY,YZ,ZX,ZY,ZZ\n";
};
} // namespace sensorlib
