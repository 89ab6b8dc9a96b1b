#pragma once

#include "platform/UdpSendSocket.h"
#include "platform/VirtualMidiDriver.h"

#include <cstdint>
#include <optional>

/**
    A stand-in for the virtual MIDI driver, for tests of the whole program: the
    port it makes hands every message it sends, as one datagram, to a UDP port
    on this computer. Each datagram is the time the bytes reached the port (the
    steady clock in nanoseconds, eight bytes, least significant first) followed
    by the MIDI bytes. Nothing can be sent into the port.

    The program uses it in place of the system's driver when the environment
    setting KORVEL_VIRTUAL_MIDI_DOUBLE names that UDP port.
*/
class DatagramVirtualMidiDriver final : public VirtualMidiDriver
{
public:
    explicit DatagramVirtualMidiDriver (std::uint16_t udpPort);

    /** The UDP port named by KORVEL_VIRTUAL_MIDI_DOUBLE; nullopt when it is unset or not a port number. */
    static std::optional<std::uint16_t> portFromEnvironment();

    juce::String getFacilityName() override { return "datagram double"; }
    juce::String getVersion() override { return "datagram double"; }
    juce::String getDriverVersion() override { return "datagram double"; }
    std::unique_ptr<Port> createPort (const juce::String& name, ReceiveCallback onReceive, int maxSysexLength,
                                      bool parseIntoMessages) override;
    int getLastError() override { return 0; }

private:
    UdpSendSocket socket;
    UdpEndpoint destination;
};
