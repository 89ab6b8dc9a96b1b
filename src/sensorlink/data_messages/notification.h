/*
 * Describes notification records, which carry text instead of floats, to the shared decoder and
 * CSV writer.
 */
#pragma once

#include "sensorlink/data_messages/data_message_traits.h"

namespace sensorlib
{
template <>
struct MessageTraits<SENSORLINK_NotificationMessage>
{
    static constexpr char identifier = 'N';
    // Makes the decoder fill text and text_length, not float fields.
    static constexpr bool isText = true;
    static constexpr const char* csvFileName = "Notification.csv";
    static constexpr const char* csvHeadings = "Timestamp (us),String\n";
};
} // namespace sensorlib
