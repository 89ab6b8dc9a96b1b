/*
 * Keeps one maker per device type, keyed by the type's text; a type without one, or with an empty
 * one, gets nullptr.
 */
#include "devices/DeviceUserInterface.h"

#include "devices/Device.h"

void DeviceUserInterface::setTileMaker (const juce::Identifier& deviceType, TileMaker maker)
{
    tileMakers[deviceType.toString()] = std::move (maker);
}

juce::Component* DeviceUserInterface::createTile (Device& device) const
{
    const auto maker = tileMakers.find (device.getDeviceType().toString());
    return maker != tileMakers.end() && maker->second != nullptr ? maker->second (device) : nullptr;
}
