#pragma once

#include "sensorlink/connections/transport.h"

namespace sensorlib
{
/** A serial port at its configured rate and flow control. */
class SerialConnection final : public TransportBase
{
public:
    explicit SerialConnection (SerialConfig config) : config (std::move (config)) {}
    ~SerialConnection() override = default;

    std::optional<IoFailure> open() override;
    ConnectionConfig getConfig() const override { return config; }

private:
    SerialConfig config;
};

/**
    A USB or Bluetooth virtual serial port: always 115200 baud without flow
    control, reporting its own kind of configuration.
*/
template <typename Config>
class VirtualSerialConnection final : public Transport
{
public:
    explicit VirtualSerialConnection (Config c)
        : config (std::move (c)),
          inner (SerialConfig { config.portName, 115200, false })
    {
    }

    std::optional<IoFailure> open() override { return inner.open(); }
    void close() override { inner.close(); }
    ConnectionConfig getConfig() const override { return config; }
    std::shared_ptr<ReceiverCell> getReceiver() const override { return inner.getReceiver(); }
    std::optional<WriteSender> getWriteSender() const override { return inner.getWriteSender(); }
    bool isOpen() const override { return inner.isOpen(); }

private:
    Config config;
    SerialConnection inner;
};

using UsbConnection = VirtualSerialConnection<UsbConfig>;
using BluetoothConnection = VirtualSerialConnection<BluetoothConfig>;
} // namespace sensorlib
