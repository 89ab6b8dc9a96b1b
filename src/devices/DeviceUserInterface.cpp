#include "devices/DeviceUserInterface.h"

#include "core/Engine.h"
#include "devices/Device.h"

void DeviceUserInterface::install (DeviceUserInterface* interfaceToUse) noexcept
{
    Engine::installBehaviourPart<DeviceUserInterface> (interfaceToUse);
}

void DeviceUserInterface::uninstall (DeviceUserInterface* interfaceToRemove) noexcept
{
    Engine::uninstallBehaviourPart<DeviceUserInterface> (interfaceToRemove);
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
