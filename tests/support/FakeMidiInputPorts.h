#pragma once

#include "platform/MidiInputPorts.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

/**
    The system's MIDI inputs for tests, installed while it lives: inputs are
    plugged in by name, and messages played into one reach the callbacks of its
    started ports from a thread of their own, as from a driver.
*/
class FakeMidiInputPorts final : public MidiInputPorts
{
public:
    FakeMidiInputPorts();
    ~FakeMidiInputPorts() override;

    void plug (const juce::String& name);
    void unplug (const juce::String& name);

    /** An input that is listed but refuses to open. */
    void makeUnopenable (const juce::String& name, bool refuse = true);

    /** Hands the message to every started port of that input; returns once they have it. */
    void play (const juce::String& name, const juce::MidiMessage& message);

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                               MidiInputPort::Callback& callback) override;

    int getNumOpens (const juce::String& name) const;
    int getNumOpenPorts() const;

private:
    class FakePort;

    mutable std::mutex lock;
    juce::StringArray present;
    std::set<juce::String> unopenable;
    std::map<juce::String, int> opens;
    std::vector<FakePort*> ports;
};
