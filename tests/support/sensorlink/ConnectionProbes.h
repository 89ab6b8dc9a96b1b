#pragma once

#include "sensorlink/connection.h"

#include <mutex>

namespace sensorlink_test
{
inline constexpr sensorlib::Ipv4Address loopback { 127, 0, 0, 1 };

/** What a connection's receiver has counted so far, read under its lock as the library reads it. */
inline sensorlib::Statistics statisticsOf (sensorlib::Connection& c)
{
    auto receiver = c.getCell()->transport->getReceiver();
    std::lock_guard lock (receiver->lock);
    return receiver->receiver.getStatistics();
}
} // namespace sensorlink_test
