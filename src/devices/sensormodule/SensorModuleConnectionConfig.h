#pragma once

#include "devices/sensormodule/SensorModuleFlatInterface.h"

#include <string>

namespace sensorlink
{
/**
    How a sensor module is reached. Each kind is also the library's record of
    that kind, so a configuration can be tested for its kind by a cast to the
    record type.
*/
class ConnectionConfig
{
public:
    virtual ~ConnectionConfig() = default;

    /** The library's display text, such as "USB /dev/ttyACM0". */
    virtual std::string toString() const = 0;
};

class UsbConnectionConfig final : public ConnectionConfig,
                                  public SENSORLINK_UsbConnectionConfig
{
public:
    explicit UsbConnectionConfig (const SENSORLINK_UsbConnectionConfig& record);
    explicit UsbConnectionConfig (const std::string& portName);
    std::string toString() const override;
};

class SerialConnectionConfig final : public ConnectionConfig,
                                     public SENSORLINK_SerialConnectionConfig
{
public:
    explicit SerialConnectionConfig (const SENSORLINK_SerialConnectionConfig& record);
    std::string toString() const override;
};

class TcpConnectionConfig final : public ConnectionConfig,
                                  public SENSORLINK_TcpConnectionConfig
{
public:
    explicit TcpConnectionConfig (const SENSORLINK_TcpConnectionConfig& record);
    std::string toString() const override;
};

class UdpConnectionConfig final : public ConnectionConfig,
                                  public SENSORLINK_UdpConnectionConfig
{
public:
    explicit UdpConnectionConfig (const SENSORLINK_UdpConnectionConfig& record);
    UdpConnectionConfig (const std::string& ipAddress, uint16_t sendPort, uint16_t receivePort);
    std::string toString() const override;
};

class BluetoothConnectionConfig final : public ConnectionConfig,
                                        public SENSORLINK_BluetoothConnectionConfig
{
public:
    explicit BluetoothConnectionConfig (const SENSORLINK_BluetoothConnectionConfig& record);
    std::string toString() const override;
};

class FileConnectionConfig final : public ConnectionConfig,
                                   public SENSORLINK_FileConnectionConfig
{
public:
    explicit FileConnectionConfig (const SENSORLINK_FileConnectionConfig& record);
    std::string toString() const override;
};

/** A channel on a parent connection; owns the library's object. */
class MuxConnectionConfig final : public ConnectionConfig
{
public:
    /** Takes over the object (which may be null). */
    explicit MuxConnectionConfig (SENSORLINK_MuxConnectionConfig* owned) noexcept : config (owned) {}
    ~MuxConnectionConfig() override;

    std::string toString() const override;
    const SENSORLINK_MuxConnectionConfig* get() const noexcept { return config; }

    MuxConnectionConfig (const MuxConnectionConfig&) = delete;
    MuxConnectionConfig& operator= (const MuxConnectionConfig&) = delete;

private:
    SENSORLINK_MuxConnectionConfig* config;
};

/** Copies text into a record's 256-byte field, cut at a character boundary if it is longer. */
void copyToTextField (const std::string& text, char (&field)[SENSORLINK_TEXT_FIELD_SIZE]) noexcept;

/** The text of a record's field, which need not be terminated. */
std::string textOf (const char (&field)[SENSORLINK_TEXT_FIELD_SIZE]);
} // namespace sensorlink
