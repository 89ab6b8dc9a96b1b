#include "ui/devices/DeviceComponent.h"

#include "core/ThemeColours.h"
#include "devices/DeviceManager.h"
#include "devices/Glove.h"
#include "devices/gloves/SensorModuleDevice.h"
#include "ui/look/PanelDrawing.h"

DeviceComponent::DeviceComponent (std::shared_ptr<Device> deviceToShow)
    : device (std::move (deviceToShow)),
      deviceTree (device->getTree())
{
    setName ("DeviceComponent");

    if (auto* glove = dynamic_cast<Glove*> (device.get()))
    {
        connectionState.referTo (glove->getConnectionStateValue());
        hasConnectionState = true;
    }
    else if (auto* module = dynamic_cast<SensorModuleDevice*> (device.get()))
    {
        connectionState.referTo (module->getConnectionStateValue());
        hasConnectionState = true;
    }

    setTitle (getDeviceName());
    deviceTree.addListener (this);
    connectionState.addListener (this);
}

DeviceComponent::~DeviceComponent()
{
    connectionState.removeListener (this);
    deviceTree.removeListener (this);
}

juce::String DeviceComponent::getConnectionStateText (const juce::var& state)
{
    switch ((int) state)
    {
        case 1: return "Connected (Wi-Fi)";
        case 2: return "Connected (USB)";
        case 3: return "Connecting";
        default: return "Disconnected";
    }
}

juce::String DeviceComponent::getDeviceName() const { return deviceTree[IDs::UserDeviceName].toString(); }

juce::String DeviceComponent::getConnectionText() const
{
    return hasConnectionState ? getConnectionStateText (connectionState.getValue()) : juce::String();
}

void DeviceComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, true, getDeviceName(), device->getIconName());

    g.setColour (getThemedColour (21, 20));
    g.setFont (12.0f);
    g.drawFittedText (getConnectionText(), area.reduced (8), juce::Justification::centred, 2);
}

void DeviceComponent::mouseDown (const juce::MouseEvent&)
{
    if (auto* manager = DeviceManager::getInstanceWithoutCreating())
        manager->setCurrentDevice (deviceTree);
}

void DeviceComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == deviceTree && property == IDs::UserDeviceName)
    {
        setTitle (getDeviceName());
        repaint();
    }
}
