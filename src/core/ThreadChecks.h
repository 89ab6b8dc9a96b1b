#pragma once

/**
    The checks of the thread rules and of the program's other rules
    (platform/RuleChecks.h), with those of the device thread: code that only
    an engine's device thread may run ("Device thread only.").
*/
#include "platform/RuleChecks.h"

class DeviceThread;

namespace ThreadChecks
{
/**
    Whether the calling thread may run the code of an engine's device thread:
    that thread itself, not another engine's, or any thread while it does not
    run (a test stepping the loop by hand, or an engine after its thread has
    stopped).
*/
bool isDeviceThread (const DeviceThread& thread) noexcept;
} // namespace ThreadChecks

#if KORVEL_THREAD_CHECKS
#define KORVEL_ASSERT_DEVICE_THREAD(deviceThread)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! ThreadChecks::isDeviceThread (deviceThread))                                                             \
            ThreadChecks::reportWrongThread ("the device thread", __func__);                                           \
    } while (false)
#else
#define KORVEL_ASSERT_DEVICE_THREAD(deviceThread)                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#endif
