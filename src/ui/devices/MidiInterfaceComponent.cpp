/*
 * Drives the tile of a MIDI input by polling: a timer on the device's clock asks whether MIDI is
 * arriving and sets the strength to full or none.
 */
#include "ui/devices/MidiInterfaceComponent.h"

#include "devices/other/MidiInterface.h"
#include "ui/devices/MidiInterfaceInspectorComponent.h"

MidiInterfaceComponent::MidiInterfaceComponent (MidiInterface& deviceToShow)
    : DeviceComponent (deviceToShow, false, false),
      ClockTimer (deviceToShow.getClock()),
      midiInterface (deviceToShow)
{
    startTimer (pollIntervalMs);
}

// The timer base outlives the tile's own members, so it is stopped first.
MidiInterfaceComponent::~MidiInterfaceComponent() { stopTimer(); }

std::unique_ptr<InspectorComponent> MidiInterfaceComponent::createInspectorComponent()
{
    return std::make_unique<MidiInterfaceInspectorComponent> (midiInterface);
}

void MidiInterfaceComponent::timerCallback()
{
    connectionStrength.setStrength (midiInterface.isReceivingMidi() ? 1.0f : 0.0f);
}
