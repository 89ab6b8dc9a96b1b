#include "ui/devices/OSCInterfaceComponent.h"

#include "devices/other/OSCInterface.h"
#include "ui/InspectorContainerComponent.h"
#include "ui/devices/OSCInterfaceInspectorComponent.h"

OSCInterfaceComponent::OSCInterfaceComponent (OSCInterface& deviceToShow)
    : DeviceComponent (deviceToShow.shared_from_this()),
      device (deviceToShow)
{
    startTimer (repaintIntervalMs);
}

OSCInterfaceComponent::~OSCInterfaceComponent() { stopTimer(); }

std::unique_ptr<InspectorComponent> OSCInterfaceComponent::createInspectorComponent()
{
    return std::make_unique<OSCInterfaceInspectorComponent> (device);
}

void OSCInterfaceComponent::mouseDown (const juce::MouseEvent& event)
{
    DeviceComponent::mouseDown (event);

    if (auto* area = InspectorContainerComponent::getInstance())
        area->showInspectable (*this);
}
