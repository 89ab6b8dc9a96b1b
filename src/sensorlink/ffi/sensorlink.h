/*
    The sensor connection library's C interface.

    Long-lived objects are opaque handles, each released by its own free
    function; records travel by value; arrays are {pointer, length, capacity}
    records that whoever receives them releases with the array type's free
    function (releasing an empty array is harmless). Callbacks are a function
    pointer and a context pointer that the library passes back unchanged and
    never reads. Every function may be called from any thread; a handle must
    not be used once its free function has been called, and once a free
    function has returned no callback of that object starts any more.

    Display-text functions return a pointer into one 256-byte buffer per
    calling thread: the text stays valid until the next display-text call on
    the same thread. A text longer than 255 bytes is cut where the last whole
    UTF-8 character within them ends.

    A NULL pointer where a handle, a text, an array or a callback belongs is
    refused, and the function answers as it does to other input it cannot
    use: a NULL handle, an all-zero record, an empty array, an empty text, a
    callback id of 0, SENSORLINK_ResultInvalidInput, or nothing at all; the
    comments below say which. A NULL callback is never registered, so no
    library thread ever calls one. Free functions take NULL and do nothing.
*/
#ifndef SENSORLINK_H
#define SENSORLINK_H

#include "sensorlink/ffi/sensorlink_records.h"

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct SENSORLINK_ConnectionObject SENSORLINK_Connection;
    typedef struct SENSORLINK_PortScannerObject SENSORLINK_PortScanner;
    typedef struct SENSORLINK_NetworkAnnouncementObject SENSORLINK_NetworkAnnouncement;

    /* ---- Connections ----
       A TCP or UDP record whose ip_address is not dotted-decimal IPv4 text stands
       for the address 0.0.0.0, as its configuration getter and display text show.
       No module is reached there: opening a connection to 0.0.0.0 fails with
       SENSORLINK_ResultInvalidInput. */

    SENSORLINK_Connection* SENSORLINK_connection_new_usb (SENSORLINK_UsbConnectionConfig config);
    SENSORLINK_Connection* SENSORLINK_connection_new_serial (SENSORLINK_SerialConnectionConfig config);
    SENSORLINK_Connection* SENSORLINK_connection_new_tcp (SENSORLINK_TcpConnectionConfig config);
    SENSORLINK_Connection* SENSORLINK_connection_new_udp (SENSORLINK_UdpConnectionConfig config);
    SENSORLINK_Connection* SENSORLINK_connection_new_bluetooth (SENSORLINK_BluetoothConnectionConfig config);
    SENSORLINK_Connection* SENSORLINK_connection_new_file (SENSORLINK_FileConnectionConfig config);
    /* The configuration is not consumed. NULL for a NULL configuration. */
    SENSORLINK_Connection* SENSORLINK_connection_new_mux (const SENSORLINK_MuxConnectionConfig* config);
    /* Once it has returned, no callback of the connection is running or starts any more.
       It may be called from within the connection's own open-async, send-command-async or
       send-commands-async callback: it then ends the connection without waiting for that
       callback, which goes on to its end, and no other callback of the connection starts. */
    void SENSORLINK_connection_free (SENSORLINK_Connection* connection);

    /* SENSORLINK_ResultInvalidInput for a NULL connection.
       A serial, USB or Bluetooth port is this program's alone while it is open: a
       port that another program holds open, or that another connection holds,
       gives SENSORLINK_ResultNotFound. A program of another user that holds the
       port with neither a lock (flock) nor exclusive mode is not seen, as that
       user's open files cannot be looked at (but by the superuser): the port is
       then opened beside it. An open port is in exclusive mode (TIOCEXCL), which
       keeps out whoever else opens it but the superuser, until it is closed. */
    SENSORLINK_Result SENSORLINK_connection_open (SENSORLINK_Connection* connection);
    /* The callback runs on a thread of its own, unless the connection is freed first;
       for a NULL connection it is called there with SENSORLINK_ResultInvalidInput.
       With a NULL callback nothing is opened. */
    void SENSORLINK_connection_open_async (SENSORLINK_Connection* connection,
                                           void (*callback) (SENSORLINK_Result result, void* context), void* context);
    void SENSORLINK_connection_close (SENSORLINK_Connection* connection);
    /* True while the link is open; false before opening, after closing, and once
       the peer has ended it (a TCP module that closed the stream, a replay at its end),
       and for a NULL connection. */
    bool SENSORLINK_connection_is_open (SENSORLINK_Connection* connection);

    /* All zero when the module gave no valid answer (about one second on a silent link)
       and for a NULL connection; all zero at once from a message callback of the
       connection itself, as for a synchronous command below. */
    SENSORLINK_PingResponse SENSORLINK_connection_ping (SENSORLINK_Connection* connection);

    /* A command is one JSON object of one member; the response is the first line
       from the module with the same key, even a late answer to an earlier command.
       All zero when none came within retries + 1 attempts of timeout_ms each. A NULL
       connection gives all zero at once; a NULL command is no JSON object and is
       never sent. The asynchronous form does nothing for a NULL connection or
       callback; like the synchronous one, it neither writes nor calls back on a
       connection that was never opened.
       A synchronous command (one or several) must not be sent from a message
       callback of its own connection: the answer could only come through the
       thread that runs the callback. Sent so, each command goes out once and
       every response is all zero at once. */
    SENSORLINK_CommandMessage SENSORLINK_connection_send_command (SENSORLINK_Connection* connection,
                                                                  const char* command, uint32_t retries,
                                                                  uint32_t timeout_ms);
    void SENSORLINK_connection_send_command_async (SENSORLINK_Connection* connection, const char* command,
                                                   uint32_t retries, uint32_t timeout_ms,
                                                   void (*callback) (SENSORLINK_CommandMessage response, void* context),
                                                   void* context);
    /* One response per command, in command order; length 0 when the connection
       has never been opened or is a file replay, and for a NULL connection or a
       NULL array. A NULL text in the array is never sent and gets an all-zero
       record. The asynchronous form does nothing for a NULL connection or
       callback, or for a NULL array with a count above 0. */
    SENSORLINK_CommandMessages SENSORLINK_connection_send_commands (SENSORLINK_Connection* connection,
                                                                    const char* const* commands, uint32_t count,
                                                                    uint32_t retries, uint32_t timeout_ms);
    /* The callback owns the array and releases it with SENSORLINK_command_messages_free. */
    void SENSORLINK_connection_send_commands_async (
        SENSORLINK_Connection* connection, const char* const* commands, uint32_t count, uint32_t retries,
        uint32_t timeout_ms, void (*callback) (SENSORLINK_CommandMessages responses, void* context), void* context);
    void SENSORLINK_command_messages_free (SENSORLINK_CommandMessages messages);

    /* For a NULL connection a value of none of the seven kinds, which
       SENSORLINK_connection_type_to_string shows as "Unknown". */
    SENSORLINK_ConnectionType SENSORLINK_connection_get_type (SENSORLINK_Connection* connection);
    /* Each getter gives an all-zero record for a connection of another kind and for NULL. */
    SENSORLINK_UsbConnectionConfig SENSORLINK_connection_get_config_usb (SENSORLINK_Connection* connection);
    SENSORLINK_SerialConnectionConfig SENSORLINK_connection_get_config_serial (SENSORLINK_Connection* connection);
    SENSORLINK_TcpConnectionConfig SENSORLINK_connection_get_config_tcp (SENSORLINK_Connection* connection);
    SENSORLINK_UdpConnectionConfig SENSORLINK_connection_get_config_udp (SENSORLINK_Connection* connection);
    SENSORLINK_BluetoothConnectionConfig SENSORLINK_connection_get_config_bluetooth (SENSORLINK_Connection* connection);
    SENSORLINK_FileConnectionConfig SENSORLINK_connection_get_config_file (SENSORLINK_Connection* connection);
    /* A new object owned by the caller; NULL for a connection of another kind and for NULL. */
    SENSORLINK_MuxConnectionConfig* SENSORLINK_connection_get_config_mux (SENSORLINK_Connection* connection);

    /* Message callbacks run on the connection's dispatcher thread, one message at
       a time in arrival order; they stay registered until the connection is freed.
       A callback must not free its own connection, nor send it a synchronous
       command or ping (which answers all zero at once). The ids of one connection are
       unique across all kinds and start at 0. A NULL connection or callback
       registers nothing and gives 0. */
    uint64_t SENSORLINK_connection_add_inertial_callback (SENSORLINK_Connection* connection,
                                                          void (*callback) (SENSORLINK_InertialMessage message,
                                                                            void* context),
                                                          void* context);
    uint64_t SENSORLINK_connection_add_quaternion_callback (SENSORLINK_Connection* connection,
                                                            void (*callback) (SENSORLINK_QuaternionMessage message,
                                                                              void* context),
                                                            void* context);
    uint64_t SENSORLINK_connection_add_battery_callback (SENSORLINK_Connection* connection,
                                                         void (*callback) (SENSORLINK_BatteryMessage message,
                                                                           void* context),
                                                         void* context);
    uint64_t SENSORLINK_connection_add_error_callback (SENSORLINK_Connection* connection,
                                                       void (*callback) (SENSORLINK_ErrorMessage message,
                                                                         void* context),
                                                       void* context);
    uint64_t SENSORLINK_connection_add_notification_callback (SENSORLINK_Connection* connection,
                                                              void (*callback) (SENSORLINK_NotificationMessage message,
                                                                                void* context),
                                                              void* context);
    uint64_t SENSORLINK_connection_add_serial_accessory_callback (
        SENSORLINK_Connection* connection, void (*callback) (SENSORLINK_SerialAccessoryMessage message, void* context),
        void* context);

    /* Data message callbacks (all the kinds above) run on the connection's receive
       thread itself from now on, as each line is decoded, in arrival order, instead
       of on its dispatcher thread; command responses still go through the
       dispatcher thread. From the next open on, the receive thread asks for
       round-robin real-time scheduling at realtime_priority (clamped to the
       system's range; 0 asks for none) and keeps its scheduling where the system
       refuses. Call it before opening. A multiplexed connection's messages come
       on its parent's dispatcher thread, which has no such priority. Nothing
       happens for a NULL connection. */
    void SENSORLINK_connection_deliver_data_on_receive_thread (SENSORLINK_Connection* connection,
                                                               int32_t realtime_priority);

    /* ---- Configurations and display texts ---- */

    /* "Unknown" for any value outside the seven kinds. */
    const char* SENSORLINK_connection_type_to_string (SENSORLINK_ConnectionType type);
    const char* SENSORLINK_usb_connection_config_to_string (SENSORLINK_UsbConnectionConfig config);
    const char* SENSORLINK_serial_connection_config_to_string (SENSORLINK_SerialConnectionConfig config);
    const char* SENSORLINK_tcp_connection_config_to_string (SENSORLINK_TcpConnectionConfig config);
    const char* SENSORLINK_udp_connection_config_to_string (SENSORLINK_UdpConnectionConfig config);
    const char* SENSORLINK_bluetooth_connection_config_to_string (SENSORLINK_BluetoothConnectionConfig config);
    const char* SENSORLINK_file_connection_config_to_string (SENSORLINK_FileConnectionConfig config);
    /* An empty text for NULL. */
    const char* SENSORLINK_mux_connection_config_to_string (const SENSORLINK_MuxConnectionConfig* config);
    void SENSORLINK_mux_connection_config_free (SENSORLINK_MuxConnectionConfig* config);

    /* ---- Port scanner ----
       The callback runs on the scanner's thread whenever the device list changed
       and owns the array (release it with SENSORLINK_devices_free); it must not
       free its own scanner. */

    /* NULL, and no scanning, for a NULL callback. */
    SENSORLINK_PortScanner* SENSORLINK_port_scanner_new (void (*callback) (SENSORLINK_Devices devices, void* context),
                                                         void* context);
    void SENSORLINK_port_scanner_free (SENSORLINK_PortScanner* scanner);
    /* Empty for a NULL scanner. */
    SENSORLINK_Devices SENSORLINK_port_scanner_get_devices (SENSORLINK_PortScanner* scanner);
    /* The machine's serial port names; empty when they cannot be listed. */
    SENSORLINK_CharArrays SENSORLINK_port_scanner_get_port_names (void);
    void SENSORLINK_devices_free (SENSORLINK_Devices devices);
    void SENSORLINK_char_arrays_free (SENSORLINK_CharArrays arrays);

    /* ---- Network announcements ----
       Modules announce themselves on UDP port 10000. Announcements are not
       authenticated; datagrams from outside this machine's own networks are
       ignored. A listener whose port could not be bound stays usable and inert. */

    SENSORLINK_NetworkAnnouncement* SENSORLINK_network_announcement_new (void);
    void SENSORLINK_network_announcement_free (SENSORLINK_NetworkAnnouncement* announcement);
    /* The callback runs on the listener's thread once per accepted announcement;
       it must not free its listener. The first callback of a listener gets the
       id 0, the next 1, and so on. A listener that could not bind its port
       registers nothing and gives 0, as does a NULL listener or callback. */
    uint64_t SENSORLINK_network_announcement_add_callback (
        SENSORLINK_NetworkAnnouncement* announcement,
        void (*callback) (SENSORLINK_NetworkAnnouncementMessage message, void* context), void* context);
    /* Once it has returned, the callback is neither running nor called again, so its
       context may be released; called from within a callback of the listener, it
       returns at once. Nothing happens for a NULL listener or one that could not bind. */
    void SENSORLINK_network_announcement_remove_callback (SENSORLINK_NetworkAnnouncement* announcement, uint64_t id);
    /* The modules heard within the last two seconds, in order of first hearing; empty for
       a NULL listener or one that could not bind. */
    SENSORLINK_NetworkAnnouncementMessages
    SENSORLINK_network_announcement_get_messages (SENSORLINK_NetworkAnnouncement* announcement);
    void SENSORLINK_network_announcement_messages_free (SENSORLINK_NetworkAnnouncementMessages messages);
    /* Sends to the module's receive port and listens on its send port. */
    SENSORLINK_UdpConnectionConfig
    SENSORLINK_network_announcement_message_to_udp_connection_config (SENSORLINK_NetworkAnnouncementMessage message);

#ifdef __cplusplus
}
#endif

#endif
