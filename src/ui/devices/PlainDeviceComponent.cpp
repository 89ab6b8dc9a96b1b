/*
 * Supplies a basic tile and inspector page for a device, binding the page's title and power switch
 * to the device's tree so that edits are stored there directly.
 */
#include "ui/devices/PlainDeviceComponent.h"

#include "devices/Glove.h"
#include "devices/sensormodule/SensorModuleDevice.h"

PlainDeviceInspector::PlainDeviceInspector (Device& device) : InspectorComponent (device.getIconName())
{
    auto tree = device.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
}

PlainDeviceComponent::PlainDeviceComponent (Device& deviceToShow, const PlainTileLayout& layout)
    : DeviceComponent (deviceToShow, layout.showConnectButton, layout.showBatteryMeter),
      iconScale (layout.iconScale)
{
    // Only gloves and sensor modules are asked for a connection state; for any other device the
    // button keeps its own state value.
    if (auto* glove = dynamic_cast<Glove*> (&device))
        connectButton.state.referTo (glove->getConnectionStateValue());
    else if (auto* module = dynamic_cast<SensorModuleDevice*> (&device))
        connectButton.state.referTo (module->getConnectionStateValue());
}

std::unique_ptr<InspectorComponent> PlainDeviceComponent::createInspectorComponent()
{
    return std::make_unique<PlainDeviceInspector> (device);
}
