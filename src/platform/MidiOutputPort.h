#pragma once

#include <juce_core/juce_core.h>

/** One open hardware MIDI output of the system. */
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    virtual juce::String getName() const = 0;

    /** Sends one message at once. */
    virtual void sendMessageNow (const juce::uint8* data, int size) = 0;
};
