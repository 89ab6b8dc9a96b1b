#include "outputs/GlobalMuteOutputDevice.h"

#include "core/ModelIDs.h"
#include "devices/DeviceManager.h"

GlobalMuteOutputDevice::GlobalMuteOutputDevice (const juce::ValueTree& node, Engine& engine)
    : PropertyOwner (IDs::GLOBALMUTEOUTPUT),
      OutputDevice (engine.getFlags()),
      changes ([&engine] (bool mute) { setGlobalMute (engine, mute); })
{
    setTree (node);
}

void GlobalMuteOutputDevice::setGlobalMute (Engine& engine, bool mute)
{
    // The open project is the tree the engine's devices are bound to: its root holds the global mute.
    if (auto root = engine.service<DeviceManager>().getDeviceManagerTree().getParent(); root.hasType (IDs::KORVEL))
        root.setProperty (IDs::GlobalMute, mute, nullptr);
}

void GlobalMuteOutputDevice::sendValueToOutput (float value) { changes.post (value > 0.0f); }
