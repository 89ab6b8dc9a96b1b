#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One open MIDI input of the system; destroying it closes the input. */
class MidiInputPort
{
public:
    /** Told of every message the input receives, on the driver's thread. */
    class Callback
    {
    public:
        virtual ~Callback() = default;
        virtual void handleIncomingMidiMessage (const juce::String& inputName, const juce::MidiMessage& message) = 0;
    };

    virtual ~MidiInputPort() = default;

    virtual juce::String getName() const = 0;

    /** Starts handing received messages to the callback given at opening. */
    virtual void start() = 0;
};
