#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>
#include <mutex>
#include <set>

/**
    The list of a test's MIDI devices of one direction: plugged in and
    unplugged by name, some refusing to open, every open counted.
*/
class FakeMidiDevices
{
public:
    /** identifierPrefix followed by the name makes a device's identifier. */
    explicit FakeMidiDevices (const juce::String& identifierPrefix) : prefix (identifierPrefix) {}

    void plug (const juce::String& name);
    void unplug (const juce::String& name);

    /** A device that is listed but refuses to open (or, with refuse false, opens again). */
    void makeUnopenable (const juce::String& name, bool refuse = true);

    juce::Array<juce::MidiDeviceInfo> listDevices() const;

    /** Counts an open of the device with the identifier and gives its name; empty when it is absent or refuses. */
    juce::String openByIdentifier (const juce::String& identifier);

    int getNumOpens (const juce::String& name) const;

private:
    const juce::String prefix;
    mutable std::mutex lock;
    juce::StringArray present;
    std::set<juce::String> unopenable;
    std::map<juce::String, int> opens;
};
