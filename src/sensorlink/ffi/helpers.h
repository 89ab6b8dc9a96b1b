#pragma once

#include "sensorlink/command_message.h"
#include "sensorlink/connection_config.h"
#include "sensorlink/ffi/sensorlink_records.h"

#include <string>
#include <string_view>

namespace sensorlib::ffi
{
/** The text of a 256-byte field up to its first NUL, as UTF-8 with each invalid sequence replaced by U+FFFD. */
std::string fromTextField (const char (&field)[SENSORLINK_TEXT_FIELD_SIZE]);

/** Replaces each invalid UTF-8 sequence (its longest valid-looking start) by U+FFFD. */
std::string sanitiseUtf8 (std::string_view bytes);

/** Fills a field with the first 255 bytes of the text and zero bytes after them. */
void toTextField (std::string_view text, char (&field)[SENSORLINK_TEXT_FIELD_SIZE]) noexcept;

/**
    Copies the text (UTF-8) into this thread's display-text buffer and returns
    the buffer; a text of more than 255 bytes is cut where the last whole
    character within them ends.
*/
const char* toDisplayBuffer (std::string_view text) noexcept;

UsbConfig fromRecord (const SENSORLINK_UsbConnectionConfig& record);
SerialConfig fromRecord (const SENSORLINK_SerialConnectionConfig& record);
TcpConfig fromRecord (const SENSORLINK_TcpConnectionConfig& record);
UdpConfig fromRecord (const SENSORLINK_UdpConnectionConfig& record);
BluetoothConfig fromRecord (const SENSORLINK_BluetoothConnectionConfig& record);
FileConfig fromRecord (const SENSORLINK_FileConnectionConfig& record);

SENSORLINK_UsbConnectionConfig toRecord (const UsbConfig& config) noexcept;
SENSORLINK_SerialConnectionConfig toRecord (const SerialConfig& config) noexcept;
SENSORLINK_TcpConnectionConfig toRecord (const TcpConfig& config) noexcept;
SENSORLINK_UdpConnectionConfig toRecord (const UdpConfig& config) noexcept;
SENSORLINK_BluetoothConnectionConfig toRecord (const BluetoothConfig& config) noexcept;
SENSORLINK_FileConnectionConfig toRecord (const FileConfig& config) noexcept;

SENSORLINK_CommandMessage toRecord (const CommandMessage& message) noexcept;
} // namespace sensorlib::ffi

namespace sensorlib
{
struct ScannedDevice;
struct NetworkAnnouncementMessage;
} // namespace sensorlib

namespace sensorlib::ffi
{
SENSORLINK_Device deviceRecord (const ScannedDevice& device);
SENSORLINK_NetworkAnnouncementMessage announcementRecord (const NetworkAnnouncementMessage& message);
} // namespace sensorlib::ffi
