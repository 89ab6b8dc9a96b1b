#pragma once

/**
    Checks of the thread rules that the headers state ("Message thread.",
    "Device thread only."), for debug builds: a call on the wrong thread is
    named on the standard error stream and stops in the debugger. Release
    builds compile them out, so they cost the live path nothing.
*/
#include <juce_core/juce_core.h>

namespace ThreadChecks
{
/** Whether the calling thread is the message thread, or no message manager exists yet. */
bool isMessageThread() noexcept;

/**
    Whether the calling thread may run device-thread code: the device thread
    itself, or any thread while no device thread runs (a test stepping the
    loop by hand, or the engine after its thread has stopped).
*/
bool isDeviceThread() noexcept;

/** Names the function and the thread it needed on the standard error stream, then asserts. */
void reportWrongThread (const char* requiredThread, const char* function) noexcept;
} // namespace ThreadChecks

#ifndef KORVEL_THREAD_CHECKS
#if JUCE_DEBUG
#define KORVEL_THREAD_CHECKS 1
#else
#define KORVEL_THREAD_CHECKS 0
#endif
#endif

#if KORVEL_THREAD_CHECKS
#define KORVEL_ASSERT_MESSAGE_THREAD                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! ThreadChecks::isMessageThread())                                                                         \
            ThreadChecks::reportWrongThread ("the message thread", __func__);                                          \
    } while (false)

#define KORVEL_ASSERT_DEVICE_THREAD                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
        if (! ThreadChecks::isDeviceThread())                                                                          \
            ThreadChecks::reportWrongThread ("the device thread", __func__);                                           \
    } while (false)
#else
#define KORVEL_ASSERT_MESSAGE_THREAD                                                                                   \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#define KORVEL_ASSERT_DEVICE_THREAD                                                                                    \
    do                                                                                                                 \
    {                                                                                                                  \
    } while (false)
#endif
