/*
 * Wraps one connection of a C library, reached through flat(), in C++ types. The constructor
 * obtains the handle that the other methods pass on, and the destructor frees it. Blocking calls
 * convert the returned records at once. Asynchronous ones send the address of a PendingCall
 * through the library as context; completeCall gets it back, converts the record and runs the
 * completion. Calls still open when the connection goes are deleted without running. Message
 * callbacks use the same context route, but point straight at the caller's std::function.
 */
#include "devices/sensormodule/SensorModuleConnection.h"

#include "devices/DiscoveredDevice.h"

namespace sensorlink
{
namespace
{
// Gives the library a plain function for each message type. The context is the address of a
// std::function, cast back without a check, so it must have been registered with this same Message
// type. The function must not be empty when a message arrives, as calling it would throw
// std::bad_function_call.
template <typename Message>
void callMessageFunction (Message message, void* context)
{
    (*static_cast<std::function<void (Message)>*> (context)) (message);
}

// The library takes its texts as an array of C strings, which it copies before returning.
std::vector<const char*> pointersTo (const std::vector<std::string>& commands)
{
    // The pointers borrow the strings' own storage and hold only while the commands stay alive and
    // unchanged.
    std::vector<const char*> pointers;
    pointers.reserve (commands.size());

    for (auto& command : commands)
        pointers.push_back (command.c_str());

    return pointers;
}
} // namespace

// A record with empty json counts as no message and gives nothing. An empty error text leaves the
// error unset, so a caller can test for its presence instead of comparing texts.
std::optional<CommandMessage> toCommandMessage (const SENSORLINK_CommandMessage& record)
{
    auto json = textOf (record.json);

    if (json.empty())
        return std::nullopt;

    CommandMessage message { std::move (json), textOf (record.key), textOf (record.value), std::nullopt };

    if (auto error = textOf (record.error); ! error.empty())
        message.error = std::move (error);

    return message;
}

// Takes over the records and frees them once converted, so a result may be passed in once and not
// used afterwards. Places are kept: three records of which the second has no json give a message,
// an empty optional and a message, so an index still refers to the same record.
std::vector<std::optional<CommandMessage>> toCommandMessages (SENSORLINK_CommandMessages records)
{
    std::vector<std::optional<CommandMessage>> messages;
    messages.reserve (records.length);

    for (uint32_t i = 0; i < records.length; ++i)
        messages.push_back (toCommandMessage (records.data[i]));

    flat().command_messages_free (records);
    return messages;
}

//==============================================================================
struct SensorModuleConnection::PendingCall
{
    // The library hands back nothing but the context pointer, so the call carries its connection
    // along for completeCall to reach the lock and the set.
    SensorModuleConnection* owner;
    std::function<void (const void*)> call; // takes the converted result by address
};

// Hides the result's type behind a const void*, so that calls with different results share one
// set. The address passed in must be that of a Result without its const and reference: for const
// std::optional<CommandMessage>& it is cast to const std::optional<CommandMessage>*. An empty
// completion is allowed and simply skipped.
template <typename Result>
SensorModuleConnection::PendingCall* SensorModuleConnection::addPendingCall (std::function<void (Result)> completion)
{
    auto* pending = new PendingCall { this, [fn = std::move (completion)] (const void* result)
                                      {
                                          if (fn)
                                              fn (*static_cast<const std::remove_cvref_t<Result>*> (result));
                                      } };

    // The call enters the set before the library is given its address, so even a completion that
    // comes at once finds it there to erase.
    const std::lock_guard<std::mutex> lock (pendingLock);
    pendingCalls.insert (pending);
    return pending;
}

// Runs when the library finishes an asynchronous call, and deletes the PendingCall on leaving, so
// each context may come back only once. Record alone picks the conversion: a SENSORLINK_Result is
// passed as it is, one command message becomes an optional, and the remaining case converts a
// whole array and frees it.
template <typename Record, typename Result>
void SensorModuleConnection::completeCall (Record record, void* context)
{
    std::unique_ptr<PendingCall> pending (static_cast<PendingCall*> (context));

    {
        const std::lock_guard<std::mutex> lock (pending->owner->pendingLock);
        // Out of the set first, so the destructor cannot delete the call a second time. The lock
        // is released before the completion runs, because a completion that starts another
        // asynchronous call takes the same lock, which is not recursive.
        pending->owner->pendingCalls.erase (pending.get());
    }

    if constexpr (std::is_same_v<Record, SENSORLINK_Result>)
    {
        pending->call (&record);
    }
    else if constexpr (std::is_same_v<Record, SENSORLINK_CommandMessage>)
    {
        const auto converted = toCommandMessage (record);
        pending->call (&converted);
    }
    else
    {
        const auto converted = toCommandMessages (record);
        pending->call (&converted);
    }
}

SensorModuleConnection::SensorModuleConnection (const ConnectionConfig& config)
{
    auto& f = flat();

    // The library has one constructor for each kind of connection, so the dynamic type of the
    // config decides. These casts go sideways: they succeed for an object that derives from both
    // ConnectionConfig and the library's struct. A mux config that holds nothing matches no branch
    // and ends at the check below.
    if (auto* usb = dynamic_cast<const SENSORLINK_UsbConnectionConfig*> (&config))
        handle = f.connection_new_usb (*usb);
    else if (auto* serial = dynamic_cast<const SENSORLINK_SerialConnectionConfig*> (&config))
        handle = f.connection_new_serial (*serial);
    else if (auto* tcp = dynamic_cast<const SENSORLINK_TcpConnectionConfig*> (&config))
        handle = f.connection_new_tcp (*tcp);
    else if (auto* udp = dynamic_cast<const SENSORLINK_UdpConnectionConfig*> (&config))
        handle = f.connection_new_udp (*udp);
    else if (auto* bluetooth = dynamic_cast<const SENSORLINK_BluetoothConnectionConfig*> (&config))
        handle = f.connection_new_bluetooth (*bluetooth);
    else if (auto* file = dynamic_cast<const SENSORLINK_FileConnectionConfig*> (&config))
        handle = f.connection_new_file (*file);
    else if (auto* mux = dynamic_cast<const MuxConnectionConfig*> (&config); mux != nullptr && mux->get() != nullptr)
        handle = f.connection_new_mux (mux->get());

    // Throwing here means the destructor never runs, so a null handle is not passed to
    // connection_free, and every finished object has a handle.
    if (handle == nullptr)
        throw std::invalid_argument ("the sensor connection library made no connection for this configuration");
}

SensorModuleConnection::~SensorModuleConnection()
{
    // Waits for a callback that is running; none starts afterwards.
    flat().connection_free (handle);

    // Needs no lock, as no callback can touch the set any more. What is left here was never
    // completed.
    for (auto* pending : pendingCalls)
        delete pending;
}

SENSORLINK_Result SensorModuleConnection::open() { return flat().connection_open (handle); }

void SensorModuleConnection::openAsync (std::function<void (SENSORLINK_Result)> completion)
{
    auto* pending = addPendingCall<SENSORLINK_Result> (std::move (completion));
    // From here on the pending call belongs to completeCall, or to the destructor if no completion
    // comes.
    flat().connection_open_async (handle, &completeCall<SENSORLINK_Result, SENSORLINK_Result>, pending);
}

void SensorModuleConnection::close() { flat().connection_close (handle); }

void SensorModuleConnection::deliverDataOnReceiveThread (int realtimePriority)
{
    flat().connection_deliver_data_on_receive_thread (handle, realtimePriority);
}

std::optional<SENSORLINK_PingResponse> SensorModuleConnection::ping()
{
    const auto response = flat().connection_ping (handle);

    // An empty interface text marks a ping that got no response.
    if (response.interface[0] == 0)
        return std::nullopt;

    return response;
}

std::optional<CommandMessage> SensorModuleConnection::sendCommand (const std::string& command)
{
    return toCommandMessage (
        flat().connection_send_command (handle, command.c_str(), commandRetries, commandTimeoutMs));
}

std::vector<std::optional<CommandMessage>>
SensorModuleConnection::sendCommands (const std::vector<std::string>& commands)
{
    const auto pointers = pointersTo (commands);
    return toCommandMessages (flat().connection_send_commands (handle, pointers.data(), (uint32_t) pointers.size(),
                                                               commandRetries, commandTimeoutMs));
}

void SensorModuleConnection::sendCommandAsync (const std::string& command,
                                               std::function<void (const std::optional<CommandMessage>&)> completion)
{
    auto* pending = addPendingCall<const std::optional<CommandMessage>&> (std::move (completion));
    flat().connection_send_command_async (handle, command.c_str(), commandRetries, commandTimeoutMs,
                                          &completeCall<SENSORLINK_CommandMessage, CommandMessage>, pending);
}

void SensorModuleConnection::sendCommandsAsync (
    const std::vector<std::string>& commands,
    std::function<void (const std::vector<std::optional<CommandMessage>>&)> completion, int retries, int timeoutMs)
{
    auto* pending = addPendingCall<const std::vector<std::optional<CommandMessage>>&> (std::move (completion));
    // This array is gone when the function returns, while the commands may still be under way;
    // that works because the library has copied the texts by then.
    const auto pointers = pointersTo (commands);
    // Negative numbers are raised to 0 before the cast, which would otherwise turn -1 into
    // 4294967295 retries or milliseconds.
    flat().connection_send_commands_async (handle, pointers.data(), (uint32_t) pointers.size(),
                                           (uint32_t) std::max (0, retries), (uint32_t) std::max (0, timeoutMs),
                                           &completeCall<SENSORLINK_CommandMessages, CommandMessage>, pending);
}

std::unique_ptr<ConnectionConfig> SensorModuleConnection::getConfig()
{
    auto& f = flat();

    // The config is read back from the library, not remembered from the constructor. Each kind has
    // its own getter and struct, so the type is asked for first. A type without a case gives null,
    // which callers must expect.
    switch (f.connection_get_type (handle))
    {
        case SENSORLINK_ConnectionTypeUsb:
            return std::make_unique<UsbConnectionConfig> (f.connection_get_config_usb (handle));
        case SENSORLINK_ConnectionTypeSerial:
            return std::make_unique<SerialConnectionConfig> (f.connection_get_config_serial (handle));
        case SENSORLINK_ConnectionTypeTcp:
            return std::make_unique<TcpConnectionConfig> (f.connection_get_config_tcp (handle));
        case SENSORLINK_ConnectionTypeUdp:
            return std::make_unique<UdpConnectionConfig> (f.connection_get_config_udp (handle));
        case SENSORLINK_ConnectionTypeBluetooth:
            return std::make_unique<BluetoothConnectionConfig> (f.connection_get_config_bluetooth (handle));
        case SENSORLINK_ConnectionTypeFile:
            return std::make_unique<FileConnectionConfig> (f.connection_get_config_file (handle));
        case SENSORLINK_ConnectionTypeMux:
            return std::make_unique<MuxConnectionConfig> (f.connection_get_config_mux (handle));
        default: return nullptr;
    }
}

// Registers the address of the caller's function, not a copy, as do the other add methods below.
// The function must therefore stay alive and in place for as long as the library may call it, and
// assigning to it while messages arrive would be a data race.
uint64_t SensorModuleConnection::addErrorCallback (std::function<void (SENSORLINK_ErrorMessage)>& callback)
{
    return flat().connection_add_error_callback (handle, &callMessageFunction<SENSORLINK_ErrorMessage>, &callback);
}

uint64_t
SensorModuleConnection::addNotificationCallback (std::function<void (SENSORLINK_NotificationMessage)>& callback)
{
    return flat().connection_add_notification_callback (handle, &callMessageFunction<SENSORLINK_NotificationMessage>,
                                                        &callback);
}

uint64_t
SensorModuleConnection::addSerialAccessoryCallback (std::function<void (SENSORLINK_SerialAccessoryMessage)>& callback)
{
    return flat().connection_add_serial_accessory_callback (
        handle, &callMessageFunction<SENSORLINK_SerialAccessoryMessage>, &callback);
}

uint64_t SensorModuleConnection::addQuaternionCallback (std::function<void (SENSORLINK_QuaternionMessage)>& callback)
{
    // The compiler checks the message type of the function pointer, but not that of &callback,
    // which travels as void*. Both must name the same message when a new kind is added.
    return flat().connection_add_quaternion_callback (handle, &callMessageFunction<SENSORLINK_QuaternionMessage>,
                                                      &callback);
}

uint64_t SensorModuleConnection::addBatteryCallback (std::function<void (SENSORLINK_BatteryMessage)>& callback)
{
    return flat().connection_add_battery_callback (handle, &callMessageFunction<SENSORLINK_BatteryMessage>, &callback);
}

uint64_t SensorModuleConnection::addInertialCallback (std::function<void (SENSORLINK_InertialMessage)>& callback)
{
    return flat().connection_add_inertial_callback (handle, &callMessageFunction<SENSORLINK_InertialMessage>,
                                                    &callback);
}

//==============================================================================
std::shared_ptr<SensorModuleConnection>
makeConnectionForDiscoveredDevice (const std::shared_ptr<DiscoveredDevice>& device)
{
    // Null comes back for a null device, for a kind other than udp or usb, and for a device whose
    // class does not fit its connectionKind. If the library makes no connection, the constructor's
    // exception passes through to the caller. Opening the connection is left to the caller.
    if (device == nullptr)
        return nullptr;

    if (device->connectionKind == DiscoveredDevice::udp)
    {
        if (auto* udp = dynamic_cast<UDPDiscoveredDevice*> (device.get()))
        {
            // Without a known address the device is taken to be on this machine; with several, the
            // first one is used.
            const auto address =
                udp->ipAddresses.isEmpty() ? juce::String ("127.0.0.1") : udp->ipAddresses.getFirst().toString();
            return std::make_shared<SensorModuleConnection> (
                UdpConnectionConfig (address.toStdString(), udp->sendPort, udp->receivePort));
        }
    }
    else if (device->connectionKind == DiscoveredDevice::usb)
    {
        if (auto* usb = dynamic_cast<USBDiscoveredDevice*> (device.get()))
            return std::make_shared<SensorModuleConnection> (UsbConnectionConfig (usb->portName.toStdString()));
    }

    return nullptr;
}

std::shared_ptr<ConnectionConfig> makeConnectionConfigForSensorModule (const SENSORLINK_Device& device)
{
    // The type decides which of the record's configs is copied; the others are not read. Kinds
    // without a case here, such as TCP or UDP, give null, so the result must be checked before
    // use.
    switch (device.connection_type)
    {
        case SENSORLINK_ConnectionTypeUsb: return std::make_shared<UsbConnectionConfig> (device.usb_connection_config);
        case SENSORLINK_ConnectionTypeSerial:
            return std::make_shared<SerialConnectionConfig> (device.serial_connection_config);
        case SENSORLINK_ConnectionTypeBluetooth:
            return std::make_shared<BluetoothConnectionConfig> (device.bluetooth_connection_config);
        default: return nullptr;
    }
}
} // namespace sensorlink
