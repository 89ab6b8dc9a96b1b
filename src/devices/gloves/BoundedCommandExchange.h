#pragma once

#include "devices/sensormodule/SensorModuleConnection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sensorlink
{
/**
    Sends the commands together (2 retries, 500 ms each) and waits on the
    calling thread for the replies, but never longer than the limit, so that a
    dialog waiting for a glove cannot freeze the window for longer: the
    exchange runs on a thread of its own, which holds the connection and
    keepAlive until it ends. When the limit passes first the result is empty,
    as if the glove had not answered, and the late replies are dropped.

    keepAlive should own whatever the connection's callbacks reach (the
    device), so that it is let go of only after the connection.
*/
std::vector<std::optional<CommandMessage>> sendCommandsWithin (std::shared_ptr<SensorModuleConnection> connection,
                                                               std::vector<std::string> commands,
                                                               std::chrono::milliseconds limit,
                                                               std::shared_ptr<const void> keepAlive);
} // namespace sensorlink
