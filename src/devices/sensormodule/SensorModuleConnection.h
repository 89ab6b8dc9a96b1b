#pragma once

#include "devices/sensormodule/SensorModuleConnectionConfig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class DiscoveredDevice;

namespace sensorlink
{
/** The response to one JSON command. */
struct CommandMessage
{
    std::string json;
    std::string key;
    std::string value;
    std::optional<std::string> error; // only when the module reported one
};

/** Empty when the record holds no response. */
std::optional<CommandMessage> toCommandMessage (const SENSORLINK_CommandMessage& record);

/** Converts each record in order, then frees the array. */
std::vector<std::optional<CommandMessage>> toCommandMessages (SENSORLINK_CommandMessages records);

/**
    One connection of the sensor connection library, alive exactly as long as
    its last shared owner. It is made closed; callbacks are registered before
    it is opened and stay registered until it is freed.

    Message callbacks run on the library's dispatcher thread of the
    connection, or on its receive thread when asked; completion functions of the asynchronous operations on
    threads the library makes for the call. Once the destructor has returned
    none of them runs any more.
*/
class SensorModuleConnection
{
public:
    static constexpr uint32_t commandRetries = 2;
    static constexpr uint32_t commandTimeoutMs = 500;

    explicit SensorModuleConnection (const ConnectionConfig& config);
    ~SensorModuleConnection();

    /** 0 on success. */
    SENSORLINK_Result open();

    /** Opens on a library thread and calls the function there once with the result. */
    void openAsync (std::function<void (SENSORLINK_Result)> completion);

    /** Closes the transport; the connection can still be asked things, and is freed with its last owner. */
    void close();

    /** Waits for the module's identity; empty when it did not answer. */
    std::optional<SENSORLINK_PingResponse> ping();

    std::optional<CommandMessage> sendCommand (const std::string& command);
    std::vector<std::optional<CommandMessage>> sendCommands (const std::vector<std::string>& commands);

    /** The function may be empty for a command that needs no answer. */
    void sendCommandAsync (const std::string& command,
                           std::function<void (const std::optional<CommandMessage>&)> completion);
    void sendCommandsAsync (const std::vector<std::string>& commands,
                            std::function<void (const std::vector<std::optional<CommandMessage>>&)> completion,
                            int retries, int timeoutMs);

    /**
        Message callbacks run on the connection's receive thread from now on,
        which asks for real-time scheduling at this priority when it starts
        (0: none); commands are still answered on the library's own threads.
        Before opening.
    */
    void deliverDataOnReceiveThread (int realtimePriority);

    /** A new configuration of the connection's kind; empty for a kind the wrappers do not know. */
    std::unique_ptr<ConnectionConfig> getConfig();

    /**
        The caller keeps the function alive, at the same address, for as long
        as the connection exists. Returns the library's callback id.
    */
    uint64_t addErrorCallback (std::function<void (SENSORLINK_ErrorMessage)>& callback);
    uint64_t addNotificationCallback (std::function<void (SENSORLINK_NotificationMessage)>& callback);
    uint64_t addSerialAccessoryCallback (std::function<void (SENSORLINK_SerialAccessoryMessage)>& callback);
    uint64_t addQuaternionCallback (std::function<void (SENSORLINK_QuaternionMessage)>& callback);
    uint64_t addBatteryCallback (std::function<void (SENSORLINK_BatteryMessage)>& callback);
    uint64_t addInertialCallback (std::function<void (SENSORLINK_InertialMessage)>& callback);

    SENSORLINK_Connection* getHandle() const noexcept { return handle; }

    SensorModuleConnection (const SensorModuleConnection&) = delete;
    SensorModuleConnection& operator= (const SensorModuleConnection&) = delete;

private:
    struct PendingCall;

    template <typename Result>
    PendingCall* addPendingCall (std::function<void (Result)> completion);

    template <typename Record, typename Result>
    static void completeCall (Record record, void* context);

    SENSORLINK_Connection* handle = nullptr;

    // One-shot completions the library has not called yet: a connection freed
    // first, or one never opened, never calls them, and they go with it.
    std::mutex pendingLock;
    std::set<PendingCall*> pendingCalls;
};

/**
    A connection to a device of a discovered-device list: UDP (the device's
    first address, or 127.0.0.1 when it has none) or USB. Empty for any other
    kind, which this library does not reach from a list.
*/
std::shared_ptr<SensorModuleConnection>
makeConnectionForDiscoveredDevice (const std::shared_ptr<DiscoveredDevice>& device);

/** The configuration of a port scanner's record: USB, serial or Bluetooth; empty for any other type. */
std::shared_ptr<ConnectionConfig> makeConnectionConfigForSensorModule (const SENSORLINK_Device& device);
} // namespace sensorlink
