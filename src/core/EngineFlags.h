#pragma once

#include <atomic>

/**
    The engine-wide switches that the device thread reads when it decides
    whether an output sounds.
*/
struct EngineFlags
{
    /** The current arrangement's SoloCount; written only by device-thread tasks. */
    static inline std::atomic<int> soloCount { 0 };

    /** Mirror of the project root's GlobalMute; written on the message thread. */
    static inline std::atomic<bool> globalMute { false };
};
