#include "ui/devices/DeviceComponent.h"

#include "devices/DeviceManager.h"
#include "devices/Glove.h"
#include "devices/gloves/SensorModuleDevice.h"
#include "ui/look/PanelDrawing.h"
#include "ui/look/ThemeColours.h"

DeviceComponent::DeviceComponent (std::shared_ptr<Device> deviceToShow)
    : device (std::move (deviceToShow)),
      deviceTree (device->getTree())
{
    setName ("DeviceComponent");

    if (auto* glove = dynamic_cast<Glove*> (device.get()))
    {
        connectionState.referTo (glove->getConnectionStateValue());
        hasConnectionState = true;

        connectButton.setTitle ("Connect Button");
        connectButton.state.referTo (glove->getConnectionStateValue());
        connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectButtonClicked (m); };
        addAndMakeVisible (connectButton);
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

void DeviceComponent::resized()
{
    // Below the header, in the tile's right column.
    connectButton.setBounds (getWidth() - 23, 23 + 5, 18, 18);
}

void DeviceComponent::connectButtonClicked (const juce::ModifierKeys& modifiers)
{
    auto* glove = dynamic_cast<Glove*> (device.get());

    if (glove == nullptr)
        return;

    if ((int) connectionState.getValue() != ConnectionStateButton::disconnected)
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
    std::weak_ptr<Device> weak = device;

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&connectButton),
                        [weak] (int chosen)
                        {
                            auto chosenDevice = weak.lock();

                            if (chosen != 1 || chosenDevice == nullptr)
                                return;

                            // Forgets the glove last used, so that connecting opens the window.
                            chosenDevice->getTree().setProperty (IDs::SerialNumber, juce::var(), nullptr);
                            static_cast<Glove&> (*chosenDevice).connect (false);
                        });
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
