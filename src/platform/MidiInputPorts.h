#pragma once

#include "platform/MidiInputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/**
    The system's list of MIDI inputs and the opening of one: the framework's
    MIDI inputs in the program, a double in tests that plugs inputs in and plays
    into them.
*/
class MidiInputPorts
{
public:
    virtual ~MidiInputPorts() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens an input by its identifier, not yet started; nullptr when that fails. */
    virtual std::unique_ptr<MidiInputPort> openDevice (const juce::String& identifier,
                                                       MidiInputPort::Callback& callback) = 0;

    /** The system's own, which an engine uses unless its seams were handed another. */
    static MidiInputPorts& system() noexcept;
};
