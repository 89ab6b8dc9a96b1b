#include "ui/devices/PlainDeviceComponent.h"

#include "devices/Glove.h"
#include "devices/sensormodule/SensorModuleDevice.h"
#include "ui/InspectorComponent.h"
#include "ui/sidebar/SidebarMenus.h"

#include <map>

namespace
{
/** The page of a device whose kind has no inspector yet: its name and mute switch. */
class PlainDeviceInspector final : public InspectorComponent
{
public:
    explicit PlainDeviceInspector (Device& device) : InspectorComponent (device.getIconName())
    {
        auto tree = device.getTree();
        setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "The device name");
        bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));
    }

    void layoutHeaderContent (juce::Rectangle<int>) override {}
};
} // namespace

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
    {
        connectButton.state.referTo (glove->getConnectionStateValue());
        connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectButtonClicked (m); };
    }
    else if (auto* module = dynamic_cast<SensorModuleDevice*> (&device))
    {
        connectButton.state.referTo (module->getConnectionStateValue());
    }
}

std::unique_ptr<InspectorComponent> PlainDeviceComponent::createInspectorComponent()
{
    return std::make_unique<PlainDeviceInspector> (device);
}

void PlainDeviceComponent::connectButtonClicked (const juce::ModifierKeys& modifiers)
{
    auto* glove = dynamic_cast<Glove*> (&device);

    if (glove == nullptr)
        return;

    if ((int) glove->getConnectionStateValue().getValue() != ConnectionStateButton::disconnected)
    {
        glove->disconnect();
        return;
    }

    if (! modifiers.isPopupMenu() && ! modifiers.isCtrlDown())
    {
        glove->connect (false);
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Open connection window");

    if (SidebarMenus::show (menu) != 1)
        return;

    // Forgets the glove last used, so that connecting opens the window.
    deviceTree.setProperty (IDs::SerialNumber, juce::var(), nullptr);
    glove->connect (false);
}
