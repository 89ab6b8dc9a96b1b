#include "ui/devices/PlainDeviceComponent.h"

#include "devices/Glove.h"
#include "devices/sensormodule/SensorModuleDevice.h"

#include <map>

PlainDeviceInspector::PlainDeviceInspector (Device& device) : InspectorComponent (device.getIconName())
{
    auto tree = device.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
}

PlainDeviceComponent::KindLayout PlainDeviceComponent::getKindLayout (const Device& device)
{
    static const std::map<juce::String, KindLayout> layouts {
        { IDs::DuverGloveDevice.toString(), { true, true, 0.85f } },
        { IDs::OndoGloveV2Device.toString(), { true, true, 0.85f } },
        { IDs::HaloRingDevice.toString(), { true, true, 0.7f } },
        { IDs::SensorModuleDevice.toString(), { true, true, 0.5f } },
        { IDs::XsensSuitDevice.toString(), { true, true, 0.7f } },
        { IDs::OndoGloveDevice.toString(), { true, true, 0.85f } },
        { IDs::MicrobitDevice.toString(), { true, false, 0.75f } },
        { IDs::SondiDevice.toString(), { true, false, 0.6f } },
        { IDs::LeapMotionDevice.toString(), { false, false, 0.7f } },
        { IDs::IMUMocapDevice.toString(), { false, false, 0.6f } },
        { IDs::MidiInterfaceDevice.toString(), { false, false, 0.6f } },
        { IDs::OscInterfaceDevice.toString(), { false, false, 0.7f } },
    };

    if (const auto found = layouts.find (device.getDeviceType().toString()); found != layouts.end())
        return found->second;

    return dynamic_cast<const Glove*> (&device) != nullptr ? layouts.at (IDs::OndoGloveV2Device.toString())
                                                           : KindLayout {};
}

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
