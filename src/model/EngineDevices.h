#pragma once

#include "devices/DeviceManager.h"

/**
    The device manager of the engine a scene belongs to. The engine makes it
    on first use and destroys it after the arrangements, so every scene and
    node of the engine can keep a reference to it.
*/
inline DeviceManager& devicesOf (Engine& engine)
{
    auto* devices = engine.get<DeviceManager>();
    jassert (devices != nullptr); // asked for after the engine closed to new services
    return *devices;
}
