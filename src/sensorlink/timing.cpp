#include "sensorlink/timing.h"

#include <mutex>

namespace sensorlib
{
namespace
{
std::mutex timingLock; // process-wide: the library's settings, one set per process
Timing current;        // process-wide: the library's settings, one set per process
} // namespace

Timing getTiming()
{
    std::lock_guard lock (timingLock);
    return current;
}

void setTiming (const Timing& timing)
{
    std::lock_guard lock (timingLock);
    current = timing;
}
} // namespace sensorlib
