#include "ui/devices/PlainDeviceComponent.h"

#include "devices/Glove.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "ui/devices/DeviceKindViews.h"

PlainDeviceInspector::PlainDeviceInspector (Device& device) : InspectorComponent (device.getIconName())
{
    auto tree = device.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
}

namespace
{
/** The layout of the device's kind; a glove of a kind with none shows what gloves show. */
DeviceKindView::Layout getKindLayout (const Device& device)
{
    if (const auto* kind = DeviceKindViews::find (device.getDeviceType()); kind != nullptr && kind->layout)
        return *kind->layout;

    // A glove of a kind with no layout of its own shows what the current glove shows.
    if (dynamic_cast<const Glove*> (&device) != nullptr)
        if (const auto* glove = DeviceKindViews::find (IDs::OndoGloveV2Device); glove != nullptr && glove->layout)
            return *glove->layout;

    return {};
}
} // namespace

PlainDeviceComponent::PlainDeviceComponent (Device& deviceToShow)
    : DeviceComponent (deviceToShow, getKindLayout (deviceToShow).showConnectButton,
                       getKindLayout (deviceToShow).showBatteryMeter),
      iconScale (getKindLayout (deviceToShow).iconScale)
{
    if (auto* glove = dynamic_cast<Glove*> (&device))
        connectButton.state.referTo (glove->getConnectionStateValue());
    else if (auto* module = dynamic_cast<SensorModuleDevice*> (&device))
        connectButton.state.referTo (module->getConnectionStateValue());
}

std::unique_ptr<InspectorComponent> PlainDeviceComponent::createInspectorComponent()
{
    return std::make_unique<PlainDeviceInspector> (device);
}
