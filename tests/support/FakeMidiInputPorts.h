#pragma once

#include "platform/MidiInputPorts.h"
#include "support/FakeMidiDevices.h"

#include <mutex>
#include <vector>

/**
    The system's MIDI inputs for tests, for the engine a test hands them: inputs are
    plugged in by name, and messages played into one reach the callbacks of its
    started ports from a thread of their own, as from a driver.
*/
class FakeMidiInputPorts final : public MidiInputPorts,
                                 public FakeMidiDevices
{
public:
    FakeMidiInputPorts();
    ~FakeMidiInputPorts() override;

    /** Hands the message to every started port of that input; returns once they have it. */
    void play (const juce::String& name, const juce::MidiMessage& message);

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return listDevices(); }
    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                               MidiInputPort::Callback& callback) override;

    int getNumOpenPorts() const;

private:
    class FakePort;

    mutable std::mutex lock;
    std::vector<FakePort*> ports;
};
