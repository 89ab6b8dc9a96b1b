#pragma once

#include "sensorlink/connections/transport.h"

namespace sensorlib
{
/**
    A UDP socket bound to the receive port on all interfaces, sending to the
    module's address and send port; datagrams from other addresses are ignored.
    Each datagram's lines are its own: its end ends its last line.
*/
class UdpConnection final : public TransportBase
{
public:
    explicit UdpConnection (UdpConfig c) : config (c) {}
    ~UdpConnection() override = default;

    std::optional<IoFailure> open() override;
    ConnectionConfig getConfig() const override { return config; }

private:
    UdpConfig config;
};
} // namespace sensorlib
