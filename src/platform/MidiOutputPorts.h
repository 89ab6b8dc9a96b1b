#pragma once

#include "platform/MidiOutputPort.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/**
    The system's list of MIDI outputs and the opening of one: the framework's
    MIDI outputs in the program, a double in tests that can make ports vanish
    and come back.
*/
class MidiOutputPorts
{
public:
    virtual ~MidiOutputPorts() = default;

    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens an output by its identifier; nullptr when that fails. */
    virtual std::unique_ptr<MidiOutputPort> openDevice (const juce::String& identifier) = 0;

    /** The system's own, which an engine uses unless its seams were handed another. */
    static MidiOutputPorts& system() noexcept;
};
