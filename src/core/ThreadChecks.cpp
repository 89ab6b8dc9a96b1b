/*
 * Passes the device-thread question to the thread object, which decides it.
 */
#include "core/ThreadChecks.h"

#include "core/DeviceThread.h"

namespace ThreadChecks
{
bool isDeviceThread (const DeviceThread& thread) noexcept { return thread.mayCallingThreadRunItsCode(); }
} // namespace ThreadChecks
