#pragma once

#include "devices/DeviceManager.h"

/**
    The device manager of the engine a scene belongs to. The engine makes it
    before the arrangements and destroys it after them, so every scene and
    node of the engine can keep a reference to it.
*/
inline DeviceManager& devicesOf (Engine& engine)
{
    auto* devices = engine.find<DeviceManager>();
    jassert (devices != nullptr); // a scene of an engine without devices (the core alone)
    return *devices;
}
