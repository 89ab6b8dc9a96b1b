#pragma once

#include "core/Clock.h"
#include "platform/MidiOutputPorts.h"
#include "support/FakeMidiDevices.h"

#include <mutex>
#include <vector>

/**
    The system's MIDI outputs for tests, for the engine a test hands them: ports are
    plugged in and unplugged by name, open ports record every message with the
    engine clock's time.
*/
class FakeMidiOutputPorts final : public MidiOutputPorts,
                                  public FakeMidiDevices
{
public:
    struct Message
    {
        juce::String port;
        juce::uint32 time;
        std::vector<juce::uint8> bytes;
    };

    /** Stamps the messages with the clock's time: the test engine's. */
    explicit FakeMidiOutputPorts (Clock& clockToStampWith = Clock::system());
    ~FakeMidiOutputPorts() override;

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return listDevices(); }
    std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) override;

    std::vector<Message> getSent() const;
    std::vector<std::vector<juce::uint8>> getSentBytes (const juce::String& port) const;
    int getNumLivePorts() const;

private:
    class FakePort;

    Clock& clock;
    mutable std::mutex lock;
    std::vector<Message> sent;
    int livePorts = 0;
};
