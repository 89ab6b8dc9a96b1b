#pragma once

#include "sensorlink/connections/transport.h"

namespace sensorlib
{
/** Replays a recorded byte stream into the receiver as fast as it decodes, then queues one end-of-file item. */
class FileConnection final : public TransportBase
{
public:
    explicit FileConnection (FileConfig c) : config (std::move (c)) {}
    ~FileConnection() override = default;

    std::optional<IoFailure> open() override;
    ConnectionConfig getConfig() const override { return config; }

    /** A replay has nowhere to write to. */
    std::optional<WriteSender> getWriteSender() const override { return std::nullopt; }

private:
    FileConfig config;
};
} // namespace sensorlib
