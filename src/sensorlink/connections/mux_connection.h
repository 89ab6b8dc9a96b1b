#pragma once

#include "sensorlink/connections/transport.h"

namespace sensorlib
{
/**
    One numbered channel of a multiplexed device over a parent connection: what
    it sends goes out on the parent's medium as "^", the channel byte and the
    bytes; the parent's lines for this channel are fed to its own receiver.
*/
class MuxConnection final : public TransportBase
{
public:
    explicit MuxConnection (MuxConfig c) : config (std::move (c)) {}
    ~MuxConnection() override = default;

    /** Never fails; the parent need not be open. */
    std::optional<IoFailure> open() override;
    ConnectionConfig getConfig() const override { return config; }

private:
    MuxConfig config;
};
} // namespace sensorlib
