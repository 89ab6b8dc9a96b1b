/*
 * Describes error records, which carry text instead of floats, to the shared decoder and CSV
 * writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_ErrorMessage>
{
    static constexpr char identifier = 'F';
    // Selects the text branches, so no fields array is needed.
    static constexpr bool isText = true;
    static constexpr const char* csvFileName = "Error.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),String\n";
};
} // namespace sensorlib
