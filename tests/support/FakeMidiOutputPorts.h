#pragma once

#include "platform/MidiOutputPorts.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

/**
    The system's MIDI outputs for tests, installed while it lives: ports are
    plugged in and unplugged by name, open ports record every message with the
    engine clock's time.
*/
class FakeMidiOutputPorts final : public MidiOutputPorts
{
public:
    struct Message
    {
        juce::String port;
        juce::uint32 time;
        std::vector<juce::uint8> bytes;
    };

    FakeMidiOutputPorts();
    ~FakeMidiOutputPorts() override;

    void plug (const juce::String& name);
    void unplug (const juce::String& name);

    /** A port that is listed but refuses to open. */
    void makeUnopenable (const juce::String& name);

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override;

    std::vector<Message> getSent() const;
    std::vector<std::vector<juce::uint8>> getSentBytes (const juce::String& port) const;
    int getNumOpens (const juce::String& name) const;
    int getNumLivePorts() const;

private:
    class FakePort;

    mutable std::mutex lock;
    juce::StringArray present;
    std::set<juce::String> unopenable;
    std::map<juce::String, int> opens;
    std::vector<Message> sent;
    int livePorts = 0;
};
