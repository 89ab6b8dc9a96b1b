#include "devices/DeviceUserInterface.h"

#include "devices/Device.h"

#include <atomic>

namespace
{
std::atomic<DeviceUserInterface*> installedInterface { nullptr };
}

DeviceUserInterface* DeviceUserInterface::get() noexcept { return installedInterface.load(); }

void DeviceUserInterface::install (DeviceUserInterface* interfaceToUse) noexcept
{
    installedInterface.store (interfaceToUse);
}

void DeviceUserInterface::setTileMaker (const juce::Identifier& deviceType, TileMaker maker)
{
    tileMakers[deviceType.toString()] = std::move (maker);
}

juce::Component* DeviceUserInterface::createTile (Device& device) const
{
    const auto maker = tileMakers.find (device.getDeviceType().toString());
    return maker != tileMakers.end() && maker->second != nullptr ? maker->second (device) : nullptr;
}
