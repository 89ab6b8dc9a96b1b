/*
 * Puts one level of indirection between the wrappers and the C library, so that a test can replace
 * single functions without a device. One macro list names the functions, and FlatInterface expands
 * it into a struct of function pointers that start at the library's own. Wrappers call through
 * flat(), which gives the table installed at that moment, and a ScopedFlatInterface installs
 * another one for its lifetime. The installed table is shared by the whole process, so a swap is
 * seen by every thread that calls flat() afterwards, not just by the one that made it.
 */
#pragma once

#include "sensorlink/ffi/sensorlink.h"

/**
    The sensor connection library's flat functions, as the wrappers call them:
    a table that holds the library's own functions unless a test has installed
    a double of some of them.
*/
namespace sensorlink
{
using ::SENSORLINK_BatteryMessage;
using ::SENSORLINK_BluetoothConnectionConfig;
using ::SENSORLINK_CommandMessage;
using ::SENSORLINK_CommandMessages;
using ::SENSORLINK_Connection;
using ::SENSORLINK_Device;
using ::SENSORLINK_Devices;
using ::SENSORLINK_ErrorMessage;
using ::SENSORLINK_FileConnectionConfig;
using ::SENSORLINK_InertialMessage;
using ::SENSORLINK_MuxConnectionConfig;
using ::SENSORLINK_NetworkAnnouncementMessage;
using ::SENSORLINK_NotificationMessage;
using ::SENSORLINK_PingResponse;
using ::SENSORLINK_QuaternionMessage;
using ::SENSORLINK_Result;
using ::SENSORLINK_SerialAccessoryMessage;
using ::SENSORLINK_SerialConnectionConfig;
using ::SENSORLINK_TcpConnectionConfig;
using ::SENSORLINK_UdpConnectionConfig;
using ::SENSORLINK_UsbConnectionConfig;

// The single list of what the table holds; X is applied to each name in turn. The names leave out
// the SENSORLINK_ prefix, which the expansion puts back, so an entry must match a function
// declared in sensorlink.h or the struct does not compile. To make another function replaceable,
// add its line here: the member, its type and its default value all follow from it. Each line but
// the last needs its closing backslash, or the macro ends there.
#define SENSORLINK_WRAPPED_FUNCTIONS(X)                                                                                \
    X (connection_new_usb)                                                                                             \
    X (connection_new_serial)                                                                                          \
    X (connection_new_tcp)                                                                                             \
    X (connection_new_udp)                                                                                             \
    X (connection_new_bluetooth)                                                                                       \
    X (connection_new_file)                                                                                            \
    X (connection_new_mux)                                                                                             \
    X (connection_free)                                                                                                \
    X (connection_open)                                                                                                \
    X (connection_open_async)                                                                                          \
    X (connection_close)                                                                                               \
    X (connection_ping)                                                                                                \
    X (connection_send_command)                                                                                        \
    X (connection_send_command_async)                                                                                  \
    X (connection_send_commands)                                                                                       \
    X (connection_send_commands_async)                                                                                 \
    X (command_messages_free)                                                                                          \
    X (connection_get_type)                                                                                            \
    X (connection_get_config_usb)                                                                                      \
    X (connection_get_config_serial)                                                                                   \
    X (connection_get_config_tcp)                                                                                      \
    X (connection_get_config_udp)                                                                                      \
    X (connection_get_config_bluetooth)                                                                                \
    X (connection_get_config_file)                                                                                     \
    X (connection_get_config_mux)                                                                                      \
    X (connection_add_inertial_callback)                                                                               \
    X (connection_add_quaternion_callback)                                                                             \
    X (connection_add_battery_callback)                                                                                \
    X (connection_add_error_callback)                                                                                  \
    X (connection_add_notification_callback)                                                                           \
    X (connection_add_serial_accessory_callback)                                                                       \
    X (connection_deliver_data_on_receive_thread)                                                                      \
    X (usb_connection_config_to_string)                                                                                \
    X (serial_connection_config_to_string)                                                                             \
    X (tcp_connection_config_to_string)                                                                                \
    X (udp_connection_config_to_string)                                                                                \
    X (bluetooth_connection_config_to_string)                                                                          \
    X (file_connection_config_to_string)                                                                               \
    X (mux_connection_config_to_string)                                                                                \
    X (mux_connection_config_free)                                                                                     \
    X (port_scanner_new)                                                                                               \
    X (port_scanner_free)                                                                                              \
    X (port_scanner_get_devices)                                                                                       \
    X (port_scanner_get_port_names)                                                                                    \
    X (devices_free)                                                                                                   \
    X (char_arrays_free)                                                                                               \
    X (network_announcement_new)                                                                                       \
    X (network_announcement_free)                                                                                      \
    X (network_announcement_add_callback)                                                                              \
    X (network_announcement_remove_callback)                                                                           \
    X (network_announcement_get_messages)                                                                              \
    X (network_announcement_messages_free)                                                                             \
    X (network_announcement_message_to_udp_connection_config)

// A plain aggregate whose members have default values: FlatInterface {} is the library itself,
// with no null entries. A double is therefore made by default-constructing a table and assigning
// just the entries to be replaced, while the others still reach the library. Because the defaults
// take the address of every listed function, the program must link against all of them, even where
// a test replaces some.
struct FlatInterface
{
// Makes one member from one name. For connection_open it gives decltype
// (&::SENSORLINK_connection_open) connection_open = &::SENSORLINK_connection_open; so the pointer
// type is taken from the library's declaration and a replacement with another signature is
// rejected when it is assigned. The leading :: picks the global function, not something of that
// name in this namespace.
#define SENSORLINK_DECLARE_ENTRY(name) decltype (&::SENSORLINK_##name) name = &::SENSORLINK_##name;
    // Expanded without semicolons, since each generated member brings its own. The helper macro is
    // undefined straight afterwards to keep it out of the files that include this one.
    SENSORLINK_WRAPPED_FUNCTIONS (SENSORLINK_DECLARE_ENTRY)
#undef SENSORLINK_DECLARE_ENTRY
};

/** The table in use. Any thread. */
const FlatInterface& flat() noexcept;

/**
    Makes the wrappers call this table instead of the library while it lives
    (tests only; the table must outlive every object made meanwhile).
*/
class ScopedFlatInterface
{
public:
    // Keeps the address of the table, not a copy: a temporary passed here would leave the process
    // pointing at a dead object. Entries changed in the table later take effect at the next call
    // through it. A reference obtained from flat() before the swap still leads to the earlier
    // table.
    explicit ScopedFlatInterface (const FlatInterface& table);
    // Puts back the table found at construction, whatever is installed now. Nested scopes must
    // therefore end in reverse order, as local variables do: if the outer one ended first, the
    // inner one would afterwards reinstall the outer one's table.
    ~ScopedFlatInterface();

    // A copy would restore the same earlier table a second time, possibly while another scope has
    // its own installed.
    ScopedFlatInterface (const ScopedFlatInterface&) = delete;
    ScopedFlatInterface& operator= (const ScopedFlatInterface&) = delete;

private:
    // What was installed before, which is the table of an enclosing scope when they nest; not
    // owned.
    const FlatInterface* previous;
};
} // namespace sensorlink
