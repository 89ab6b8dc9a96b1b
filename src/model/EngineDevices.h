#pragma once

#include "core/ThreadChecks.h"
#include "devices/DeviceManager.h"

/**
    The device manager of the engine a scene belongs to. The engine makes it
    before the arrangements and destroys it after them, so every scene and
    node of the engine can keep a reference to it. A scene made for an engine
    without one (the core alone), or once it has begun to go, is a fault of
    the program that ends it here, in every build, rather than later through
    nothing.
*/
inline DeviceManager& devicesOf (Engine& engine)
{
    auto* devices = engine.find<DeviceManager>();

    if (devices == nullptr)
        ThreadChecks::reportBrokenLifetime ("a scene was made for an engine without its device manager.");

    return *devices;
}
