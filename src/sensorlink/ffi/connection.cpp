/*
 * Offers connections to C callers as handles and plain functions. A handle wraps one
 * sensorlib::Connection; configurations come in as fixed-size records, or for mux as a handle of
 * their own, and answers leave as records that ffi::toRecord fills. A C callback and its context
 * pointer are captured in a lambda, so the context has to stay valid for as long as the callback
 * can be called. Handles come from new and response arrays from calloc, so what a caller receives
 * goes back through the free function of its kind. A null connection yields a neutral result, such
 * as a zeroed record or SENSORLINK_ResultInvalidInput.
 */
#include "sensorlink/connection.h"

#include "sensorlink/ffi/helpers.h"
#include "sensorlink/ffi/sensorlink.h"

#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

struct SENSORLINK_ConnectionObject
{
    // Takes the configuration by value and moves it on, so the connection is built in place and
    // its text is not copied a second time.
    explicit SENSORLINK_ConnectionObject (sensorlib::ConnectionConfig config) : connection (std::move (config)) {}
    sensorlib::Connection connection;
};

// Mux settings travel as an object behind a pointer, while the other six kinds are passed by value
// as flat records.
struct SENSORLINK_MuxConnectionConfigObject
{
    sensorlib::MuxConfig config;
};

using namespace sensorlib;

namespace
{
// The result belongs to the caller and is released with SENSORLINK_connection_free. A
// configuration of any kind converts to the ConnectionConfig variant at the call.
SENSORLINK_Connection* make (ConnectionConfig config) { return new SENSORLINK_Connection (std::move (config)); }

// Keeps positions: the response at index i lands in element i, and a missing one leaves its
// element all zero. With three responses of which the second is missing, length is 3 and data[1]
// holds only zero bytes.
SENSORLINK_CommandMessages toArray (const std::vector<std::optional<CommandMessage>>& responses)
{
    SENSORLINK_CommandMessages array {};

    // Leaves data null and length 0; calloc with a count of zero may return either null or a
    // unique pointer.
    if (responses.empty())
        return array;

    // The memory must come from the malloc family, because SENSORLINK_command_messages_free hands
    // it to std::free. calloc also provides the zeroes that missing responses rely on.
    array.data =
        static_cast<SENSORLINK_CommandMessage*> (std::calloc (responses.size(), sizeof (SENSORLINK_CommandMessage)));

    // When memory runs out the caller gets an empty array: length is still 0 here, so no element
    // is promised behind the null pointer.
    if (array.data == nullptr)
        return array;

    for (std::size_t i = 0; i < responses.size(); ++i)
        if (responses[i])
            array.data[i] = ffi::toRecord (*responses[i]);

    array.length = array.capacity = static_cast<std::uint32_t> (responses.size());
    return array;
}

// Copies the commands into owned strings, so an asynchronous send does not depend on the caller's
// pointers after the call returns. With a count of 0 the array is not read and may be null.
std::vector<std::string> textsOf (const char* const* commands, std::uint32_t count)
{
    std::vector<std::string> texts;

    // A null entry becomes an empty string instead of being skipped, which keeps the commands
    // after it at their own index.
    for (std::uint32_t i = 0; i < count; ++i)
        texts.emplace_back (commands[i] != nullptr ? commands[i] : "");

    return texts;
}

// Gives the settings as the record of one connection kind. The caller names both types; if the
// connection is null or holds another kind, the result is a record of zero bytes.
template <typename Config, typename Record>
Record configRecord (SENSORLINK_Connection* c)
{
    if (c != nullptr)
    {
        // The variant needs a name here: get_if returns a pointer into it, which has to stay valid
        // until toRecord has read the settings.
        const auto config = c->connection.getConfig();

        if (auto* wanted = std::get_if<Config> (&config))
            return ffi::toRecord (*wanted);
    }

    // memset clears padding bytes as well as members, so nothing left on the stack reaches the
    // caller.
    Record zero;
    std::memset (&zero, 0, sizeof (zero));
    return zero;
}

// Record is deduced from the parameter type of the callback, and that type selects which messages
// it will hear. A null connection or callback registers nothing and returns 0.
template <typename Record>
std::uint64_t addCallback (SENSORLINK_Connection* c, void (*callback) (Record, void*), void* context)
{
    if (c == nullptr || callback == nullptr)
        return 0;

    // The lambda holds just the two pointers. The record is passed on by value, so the C side gets
    // a copy of its own that it may keep after the callback returns.
    return c->connection.addRecordCallback<Record> ([callback, context] (const Record& r) { callback (r, context); });
}

// Reduces a list of responses to its first one, for the calls that send a single command. An empty
// list and a first entry without a response both give a zeroed record.
SENSORLINK_CommandMessage firstResponse (const std::vector<std::optional<CommandMessage>>& responses)
{
    SENSORLINK_CommandMessage record;
    std::memset (&record, 0, sizeof (record));

    if (! responses.empty() && responses[0])
        record = ffi::toRecord (*responses[0]);

    return record;
}
} // namespace

extern "C"
{

    // The type of the record picks the ffi::fromRecord overload, whose result owns its text. The
    // caller's record is therefore not needed after the call.
    SENSORLINK_Connection* SENSORLINK_connection_new_usb (SENSORLINK_UsbConnectionConfig config)
    {
        return make (ffi::fromRecord (config));
    }

    SENSORLINK_Connection* SENSORLINK_connection_new_serial (SENSORLINK_SerialConnectionConfig config)
    {
        return make (ffi::fromRecord (config));
    }

    // An address text that cannot be parsed does not stop the handle from being made; fromRecord
    // then puts noAddress in its place.
    SENSORLINK_Connection* SENSORLINK_connection_new_tcp (SENSORLINK_TcpConnectionConfig config)
    {
        return make (ffi::fromRecord (config));
    }

    SENSORLINK_Connection* SENSORLINK_connection_new_udp (SENSORLINK_UdpConnectionConfig config)
    {
        return make (ffi::fromRecord (config));
    }

    SENSORLINK_Connection* SENSORLINK_connection_new_bluetooth (SENSORLINK_BluetoothConnectionConfig config)
    {
        return make (ffi::fromRecord (config));
    }

    SENSORLINK_Connection* SENSORLINK_connection_new_file (SENSORLINK_FileConnectionConfig config)
    {
        return make (ffi::fromRecord (config));
    }

    // Copies the settings out of the configuration object, which stays the caller's to free. A
    // null configuration gives a null handle.
    SENSORLINK_Connection* SENSORLINK_connection_new_mux (const SENSORLINK_MuxConnectionConfig* config)
    {
        return config != nullptr ? make (config->config) : nullptr;
    }

    // Deleting null does nothing, so null is accepted. The handle must not be used in any later
    // call.
    void SENSORLINK_connection_free (SENSORLINK_Connection* connection) { delete connection; }

    // The result of the open is returned unchanged; a null connection is reported as
    // SENSORLINK_ResultInvalidInput.
    SENSORLINK_Result SENSORLINK_connection_open (SENSORLINK_Connection* connection)
    {
        return connection != nullptr ? connection->connection.open() : SENSORLINK_ResultInvalidInput;
    }

    void SENSORLINK_connection_open_async (SENSORLINK_Connection* connection,
                                           void (*callback) (SENSORLINK_Result result, void* context), void* context)
    {
        // Without a callback nobody could learn the result, so the open is not even started.
        if (callback == nullptr)
            return;

        if (connection != nullptr)
        {
            connection->connection.openAsync ([callback, context] (SENSORLINK_Result r) { callback (r, context); });
            return;
        }

        // Told as an open that fails is told: on a thread of its own, never within this call.
        try
        {
            // Detached because destroying a std::thread that is still joinable ends the process.
            // The context is used after this function may have returned, so it must outlive the
            // call. A thread that cannot be started throws std::system_error, which is caught
            // below so that it does not pass into C code.
            std::thread ([callback, context] { callback (SENSORLINK_ResultInvalidInput, context); }).detach();
        }
        catch (const std::system_error&)
        {
        }
    }

    // Closes without destroying: the handle still has to be released with
    // SENSORLINK_connection_free.
    void SENSORLINK_connection_close (SENSORLINK_Connection* connection)
    {
        if (connection != nullptr)
            connection->connection.close();
    }

    bool SENSORLINK_connection_is_open (SENSORLINK_Connection* connection)
    {
        return connection != nullptr && connection->connection.isOpen();
    }

    // The record starts zeroed and is filled only when an answer came, so a null connection and a
    // missing answer both return empty texts.
    SENSORLINK_PingResponse SENSORLINK_connection_ping (SENSORLINK_Connection* connection)
    {
        SENSORLINK_PingResponse record;
        std::memset (&record, 0, sizeof (record));

        if (connection == nullptr)
            return record;

        if (const auto answer = connection->connection.ping())
        {
            ffi::toTextField (answer->interface, record.interface);
            ffi::toTextField (answer->name, record.device_name);
            ffi::toTextField (answer->serialNumber, record.serial_number);
        }

        return record;
    }

    // Sends through the list call with a list of one: the address of the parameter serves as an
    // array of length 1. A null command is sent as an empty string.
    SENSORLINK_CommandMessage SENSORLINK_connection_send_command (SENSORLINK_Connection* connection,
                                                                  const char* command, uint32_t retries,
                                                                  uint32_t timeout_ms)
    {
        if (connection == nullptr)
            return firstResponse ({});

        return firstResponse (connection->connection.sendCommands (textsOf (&command, 1), retries,
                                                                   std::chrono::milliseconds (timeout_ms)));
    }

    // A null connection or callback means that the command is not sent. The response is handed
    // over by value, so the callback has nothing to free.
    void SENSORLINK_connection_send_command_async (SENSORLINK_Connection* connection, const char* command,
                                                   uint32_t retries, uint32_t timeout_ms,
                                                   void (*callback) (SENSORLINK_CommandMessage response, void* context),
                                                   void* context)
    {
        if (connection == nullptr || callback == nullptr)
            return;

        // textsOf runs before the call is made, so the caller may reuse its command buffer as soon
        // as this function returns.
        connection->connection.sendCommandsAsync (textsOf (&command, 1), retries,
                                                  std::chrono::milliseconds (timeout_ms),
                                                  [callback, context] (std::vector<std::optional<CommandMessage>> r)
                                                  { callback (firstResponse (r), context); });
    }

    // The array returned belongs to the caller, who releases it with
    // SENSORLINK_command_messages_free. A count of 0 gives an empty array without involving the
    // connection.
    SENSORLINK_CommandMessages SENSORLINK_connection_send_commands (SENSORLINK_Connection* connection,
                                                                    const char* const* commands, uint32_t count,
                                                                    uint32_t retries, uint32_t timeout_ms)
    {
        if (connection == nullptr || count == 0 || commands == nullptr)
            return SENSORLINK_CommandMessages {};

        return toArray (connection->connection.sendCommands (textsOf (commands, count), retries,
                                                             std::chrono::milliseconds (timeout_ms)));
    }

    // Unlike the blocking call, a count of 0 is passed on, even with a null array; only null with
    // a count above 0 is refused, and then the callback is not called. The array given to the
    // callback is the callback's to free.
    void SENSORLINK_connection_send_commands_async (
        SENSORLINK_Connection* connection, const char* const* commands, uint32_t count, uint32_t retries,
        uint32_t timeout_ms, void (*callback) (SENSORLINK_CommandMessages responses, void* context), void* context)
    {
        if (connection == nullptr || callback == nullptr || (commands == nullptr && count > 0))
            return;

        connection->connection.sendCommandsAsync (
            textsOf (commands, count), retries, std::chrono::milliseconds (timeout_ms),
            [callback, context] (std::vector<std::optional<CommandMessage>> r) { callback (toArray (r), context); });
    }

    // One free is enough because the texts lie in fixed fields inside the elements. The null data
    // of an empty array is accepted too.
    void SENSORLINK_command_messages_free (SENSORLINK_CommandMessages messages) { std::free (messages.data); }

    SENSORLINK_ConnectionType SENSORLINK_connection_get_type (SENSORLINK_Connection* connection)
    {
        // One past the seven kinds, which the type's display text shows as "Unknown".
        return static_cast<SENSORLINK_ConnectionType> (connection != nullptr ? connection->connection.getType() : 7);
    }

    SENSORLINK_UsbConnectionConfig SENSORLINK_connection_get_config_usb (SENSORLINK_Connection* c)
    {
        return configRecord<UsbConfig, SENSORLINK_UsbConnectionConfig> (c);
    }

    SENSORLINK_SerialConnectionConfig SENSORLINK_connection_get_config_serial (SENSORLINK_Connection* c)
    {
        return configRecord<SerialConfig, SENSORLINK_SerialConnectionConfig> (c);
    }

    // The address comes back as text written by formatIpv4, which need not be spelled as the
    // caller first gave it.
    SENSORLINK_TcpConnectionConfig SENSORLINK_connection_get_config_tcp (SENSORLINK_Connection* c)
    {
        return configRecord<TcpConfig, SENSORLINK_TcpConnectionConfig> (c);
    }

    SENSORLINK_UdpConnectionConfig SENSORLINK_connection_get_config_udp (SENSORLINK_Connection* c)
    {
        return configRecord<UdpConfig, SENSORLINK_UdpConnectionConfig> (c);
    }

    SENSORLINK_BluetoothConnectionConfig SENSORLINK_connection_get_config_bluetooth (SENSORLINK_Connection* c)
    {
        return configRecord<BluetoothConfig, SENSORLINK_BluetoothConnectionConfig> (c);
    }

    SENSORLINK_FileConnectionConfig SENSORLINK_connection_get_config_file (SENSORLINK_Connection* c)
    {
        return configRecord<FileConfig, SENSORLINK_FileConnectionConfig> (c);
    }

    // Returns a new object on every successful call, to be released with
    // SENSORLINK_mux_connection_config_free. Null means a null connection or one of another kind.
    SENSORLINK_MuxConnectionConfig* SENSORLINK_connection_get_config_mux (SENSORLINK_Connection* c)
    {
        if (c == nullptr)
            return nullptr;

        const auto config = c->connection.getConfig();

        if (auto* mux = std::get_if<MuxConfig> (&config))
            return new SENSORLINK_MuxConnectionConfig { *mux };

        return nullptr;
    }

    uint64_t SENSORLINK_connection_add_inertial_callback (SENSORLINK_Connection* c,
                                                          void (*callback) (SENSORLINK_InertialMessage, void*),
                                                          void* context)
    {
        return addCallback (c, callback, context);
    }

    uint64_t SENSORLINK_connection_add_quaternion_callback (SENSORLINK_Connection* c,
                                                            void (*callback) (SENSORLINK_QuaternionMessage, void*),
                                                            void* context)
    {
        return addCallback (c, callback, context);
    }

    uint64_t SENSORLINK_connection_add_battery_callback (SENSORLINK_Connection* c,
                                                         void (*callback) (SENSORLINK_BatteryMessage, void*),
                                                         void* context)
    {
        return addCallback (c, callback, context);
    }

    uint64_t SENSORLINK_connection_add_error_callback (SENSORLINK_Connection* c,
                                                       void (*callback) (SENSORLINK_ErrorMessage, void*), void* context)
    {
        return addCallback (c, callback, context);
    }

    uint64_t SENSORLINK_connection_add_notification_callback (SENSORLINK_Connection* c,
                                                              void (*callback) (SENSORLINK_NotificationMessage, void*),
                                                              void* context)
    {
        return addCallback (c, callback, context);
    }

    uint64_t SENSORLINK_connection_add_serial_accessory_callback (
        SENSORLINK_Connection* c, void (*callback) (SENSORLINK_SerialAccessoryMessage, void*), void* context)
    {
        return addCallback (c, callback, context);
    }

    // The priority is passed on unchanged, and a null connection is ignored.
    void SENSORLINK_connection_deliver_data_on_receive_thread (SENSORLINK_Connection* c, int32_t realtime_priority)
    {
        if (c != nullptr)
            c->connection.deliverDataOnReceiveThread (realtime_priority);
    }

    // The text lies in a buffer of the calling thread, so it must not be freed, and the next
    // display text made on that thread overwrites it. A null configuration gives an empty text.
    const char* SENSORLINK_mux_connection_config_to_string (const SENSORLINK_MuxConnectionConfig* config)
    {
        return ffi::toDisplayBuffer (config != nullptr ? displayText (config->config) : std::string());
    }

    void SENSORLINK_mux_connection_config_free (SENSORLINK_MuxConnectionConfig* config) { delete config; }
}
