/*
 * Turns connection types and flat configuration records into display text by way of the C++
 * configuration types, returning a buffer of the calling thread that the next such call overwrites
 * and that the caller must not free.
 */
#include "sensorlink/connection_config.h"

#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"

using namespace sensorlib;

extern "C"
{

    // The value goes on as a plain int, so a number outside the enumeration can be passed as well,
    // such as the 7 that SENSORLINK_connection_get_type returns for null.
    const char* SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionType type)
    {
        return ffi::toDisplayBuffer (connectionTypeName (static_cast<int> (type)));
    }

    const char* SENSORLINK_usb_connection_config_to_string (SENSORLINK_UsbConnectionConfig config)
    {
        return ffi::toDisplayBuffer (displayText (ffi::fromRecord (config)));
    }

    const char* SENSORLINK_serial_connection_config_to_string (SENSORLINK_SerialConnectionConfig config)
    {
        return ffi::toDisplayBuffer (displayText (ffi::fromRecord (config)));
    }

    // Shows the parsed address, not the raw field: text that is no IPv4 address appears as
    // noAddress.
    const char* SENSORLINK_tcp_connection_config_to_string (SENSORLINK_TcpConnectionConfig config)
    {
        return ffi::toDisplayBuffer (displayText (ffi::fromRecord (config)));
    }

    const char* SENSORLINK_udp_connection_config_to_string (SENSORLINK_UdpConnectionConfig config)
    {
        return ffi::toDisplayBuffer (displayText (ffi::fromRecord (config)));
    }

    const char* SENSORLINK_bluetooth_connection_config_to_string (SENSORLINK_BluetoothConnectionConfig config)
    {
        return ffi::toDisplayBuffer (displayText (ffi::fromRecord (config)));
    }

    const char* SENSORLINK_file_connection_config_to_string (SENSORLINK_FileConnectionConfig config)
    {
        return ffi::toDisplayBuffer (displayText (ffi::fromRecord (config)));
    }
}
