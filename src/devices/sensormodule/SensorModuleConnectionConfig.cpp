/*
 * Builds the connection configurations from the library's flat records and turns them back into
 * display text. Apart from the mux kind, a configuration is itself a library record: its
 * constructor fills that base by byte copy or from zeroed memory, and toString hands the object
 * straight to the flat interface. The mux kind instead holds a library object and frees it when
 * destroyed. Text enters and leaves the fixed-size fields through copyToTextField and textOf.
 */
#include "devices/sensormodule/SensorModuleConnectionConfig.h"

#include <cstring>

namespace sensorlink
{
namespace
{
// Copies the record byte for byte, so Record must be trivially copyable; a pointer inside it would
// still refer to the caller's data.
template <typename Record>
Record copyOf (const Record& record) noexcept
{
    Record copy;
    std::memcpy (&copy, &record, sizeof (Record));
    return copy;
}

// Clears the whole record, so fields a constructor does not set afterwards read as zero.
template <typename Record>
Record zeroed() noexcept
{
    Record record;
    std::memset (&record, 0, sizeof (Record));
    return record;
}

// The library keeps its display text in a buffer of the calling thread: copy it at once.
std::string copied (const char* text) { return text != nullptr ? std::string (text) : std::string(); }
} // namespace

void copyToTextField (const std::string& text, char (&field)[SENSORLINK_TEXT_FIELD_SIZE]) noexcept
{
    // One byte stays reserved for the terminating zero. With a 256-byte field, 254 ASCII
    // characters and then a three-byte character start at length 255; byte 255 continues that
    // character, so the loop steps back to 254 and drops it whole.
    auto length = std::min (text.size(), (size_t) SENSORLINK_TEXT_FIELD_SIZE - 1);

    // Never leave half of a UTF-8 sequence at the end.
    while (length > 0 && length < text.size() && (static_cast<unsigned char> (text[length]) & 0xC0) == 0x80)
        --length;

    // Clearing comes before the copy: it supplies the terminator and removes the field's old text.
    std::memset (field, 0, SENSORLINK_TEXT_FIELD_SIZE);
    std::memcpy (field, text.data(), length);
}

std::string textOf (const char (&field)[SENSORLINK_TEXT_FIELD_SIZE])
{
    // The bounded search stops at the field's end, so a field without a zero byte yields its full
    // size.
    return std::string (field, strnlen (field, SENSORLINK_TEXT_FIELD_SIZE));
}

UsbConnectionConfig::UsbConnectionConfig (const SENSORLINK_UsbConnectionConfig& record)
    : SENSORLINK_UsbConnectionConfig (copyOf (record))
{
}

UsbConnectionConfig::UsbConnectionConfig (const std::string& portName)
    : SENSORLINK_UsbConnectionConfig (zeroed<SENSORLINK_UsbConnectionConfig>())
{
    copyToTextField (portName, port_name);
}

// The object converts to its record base for the call; a null text becomes an empty string.
std::string UsbConnectionConfig::toString() const { return copied (flat().usb_connection_config_to_string (*this)); }

SerialConnectionConfig::SerialConnectionConfig (const SENSORLINK_SerialConnectionConfig& record)
    : SENSORLINK_SerialConnectionConfig (copyOf (record))
{
}

std::string SerialConnectionConfig::toString() const
{
    return copied (flat().serial_connection_config_to_string (*this));
}

TcpConnectionConfig::TcpConnectionConfig (const SENSORLINK_TcpConnectionConfig& record)
    : SENSORLINK_TcpConnectionConfig (copyOf (record))
{
}

std::string TcpConnectionConfig::toString() const { return copied (flat().tcp_connection_config_to_string (*this)); }

UdpConnectionConfig::UdpConnectionConfig (const SENSORLINK_UdpConnectionConfig& record)
    : SENSORLINK_UdpConnectionConfig (copyOf (record))
{
}

UdpConnectionConfig::UdpConnectionConfig (const std::string& ipAddress, uint16_t sendPort, uint16_t receivePort)
    : SENSORLINK_UdpConnectionConfig (zeroed<SENSORLINK_UdpConnectionConfig>())
{
    copyToTextField (ipAddress, ip_address);
    send_port = sendPort;
    receive_port = receivePort;
}

std::string UdpConnectionConfig::toString() const { return copied (flat().udp_connection_config_to_string (*this)); }

BluetoothConnectionConfig::BluetoothConnectionConfig (const SENSORLINK_BluetoothConnectionConfig& record)
    : SENSORLINK_BluetoothConnectionConfig (copyOf (record))
{
}

std::string BluetoothConnectionConfig::toString() const
{
    return copied (flat().bluetooth_connection_config_to_string (*this));
}

FileConnectionConfig::FileConnectionConfig (const SENSORLINK_FileConnectionConfig& record)
    : SENSORLINK_FileConnectionConfig (copyOf (record))
{
}

std::string FileConnectionConfig::toString() const { return copied (flat().file_connection_config_to_string (*this)); }

MuxConnectionConfig::~MuxConnectionConfig()
{
    // Copying is deleted, so no second configuration made from this one frees the same object.
    if (config != nullptr)
        flat().mux_connection_config_free (config);
}

std::string MuxConnectionConfig::toString() const
{
    return config != nullptr ? copied (flat().mux_connection_config_to_string (config)) : std::string();
}
} // namespace sensorlink
