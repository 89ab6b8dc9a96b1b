/*
 * Sets up the tile of an OSC interface: a timer that runs as long as the tile keeps it repainting,
 * and the inspector page is made on request for the same device.
 */
#include "ui/devices/OSCInterfaceComponent.h"

#include "devices/other/OSCInterface.h"
#include "ui/devices/OSCInterfaceInspectorComponent.h"

OSCInterfaceComponent::OSCInterfaceComponent (OSCInterface& deviceToShow)
    : DeviceComponent (deviceToShow, false, false),
      ClockTimer (deviceToShow.getClock()),
      oscInterface (deviceToShow)
{
    startTimer (repaintIntervalMs);
}

OSCInterfaceComponent::~OSCInterfaceComponent() { stopTimer(); }

std::unique_ptr<InspectorComponent> OSCInterfaceComponent::createInspectorComponent()
{
    return std::make_unique<OSCInterfaceInspectorComponent> (oscInterface);
}
