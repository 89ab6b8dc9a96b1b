#pragma once

#include "sensorlink/connections/transport.h"

namespace sensorlib
{
/** A TCP stream to the module; a peer that closes the stream ends the thread and the connection reads as closed. */
class TcpConnection final : public TransportBase
{
public:
    explicit TcpConnection (TcpConfig c) : config (c) {}
    ~TcpConnection() override = default;

    std::optional<IoFailure> open() override;
    ConnectionConfig getConfig() const override { return config; }

private:
    TcpConfig config;
};
} // namespace sensorlib
