/*
 * Binds one owned MIDI port to a scheduled sender.
 */
#pragma once

#include "outputs/ScheduledMidiSender.h"
#include "platform/MidiOutputPort.h"

#include <memory>

/** One open hardware MIDI output with its background sending thread. */
class HardwareMidiPort final : public ScheduledMidiSender
{
public:
    HardwareMidiPort (const Clock& clock, std::unique_ptr<MidiOutputPort> portToUse);
    ~HardwareMidiPort() override;

    juce::String getName() const { return name; }

private:
    void deliver (const juce::uint8* bytes, int size) override;

    std::unique_ptr<MidiOutputPort> port;
    /* Initialised by asking port for its name, so it must stay declared after port, and the port
       passed in must not be null. */
    const juce::String name;
};
