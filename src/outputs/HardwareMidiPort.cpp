/*
 * Sends what the scheduling base class delivers straight to an owned port.
 */
#include "outputs/HardwareMidiPort.h"

HardwareMidiPort::HardwareMidiPort (const Clock& clock, std::unique_ptr<MidiOutputPort> portToUse)
    : ScheduledMidiSender (clock, "Midi Out"),
      port (std::move (portToUse)),
      name (port->getName())
{
}

HardwareMidiPort::~HardwareMidiPort()
{
    // deliver() uses the port, so sending must end first.
    stopSending();
    port.reset();
}

void HardwareMidiPort::deliver (const juce::uint8* bytes, int size) { port->sendMessageNow (bytes, size); }
