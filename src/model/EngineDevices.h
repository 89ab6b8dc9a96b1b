#pragma once

#include "devices/DeviceManager.h"

#include <functional>

/**
    Hands a task to the current engine's device thread. An engine already
    taken down has no device thread, and no devices for the task to reach:
    the task is dropped. Any thread.
*/
inline void postToDeviceThread (std::function<void()> task)
{
    if (auto* devices = DeviceManager::getInstance())
        devices->callOnDeviceThread (std::move (task));
}
