#pragma once

#include "platform/MidiInputPorts.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

/**
    A stand-in for the system's MIDI inputs, for tests of the whole program:
    it lists one input, "Korvel Input Double", which takes every datagram that
    reaches a UDP port of 127.0.0.1 as one MIDI message (its bytes, status byte
    first) and hands it, from a thread of its own as a driver would, to every
    port of it that is open and started, as a system input does for each of
    its openers. Datagrams that are no short MIDI message are dropped.

    The program uses it in place of the system's inputs when the environment
    setting KORVEL_MIDI_INPUT_DOUBLE names that UDP port.
*/
class DatagramMidiInputPorts final : public MidiInputPorts
{
public:
    explicit DatagramMidiInputPorts (std::uint16_t udpPort);
    ~DatagramMidiInputPorts() override;

    /** The UDP port named by KORVEL_MIDI_INPUT_DOUBLE; nullopt when it is unset or not a port number. */
    static std::optional<std::uint16_t> portFromEnvironment();

    static constexpr const char* inputName = "Korvel Input Double";

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;

    /** Any number of ports may be open at once; nullptr when the UDP port cannot be bound. */
    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                               MidiInputPort::Callback& callback) override;

private:
    class Port;

    void run();
    void startReceiving (Port& port);
    void stopReceiving (Port& port);

    const std::uint16_t udpPort;
    juce::DatagramSocket socket;
    bool bound = false;
    std::mutex lock; // the started ports, and the reader's hand-over to them
    std::vector<Port*> started;
    std::atomic<bool> stopping { false };
    std::thread reader;
};
