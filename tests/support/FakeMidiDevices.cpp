/*
 * Keeps device names behind a lock and turns them into identifiers and back. Listing puts the
 * prefix before each present name; opening strips it, then checks presence and refusal before
 * counting. Refusals and counts are stored apart from presence, so they outlast an unplug.
 */
#include "support/FakeMidiDevices.h"

void FakeMidiDevices::plug (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    present.addIfNotAlreadyThere (name);
}

void FakeMidiDevices::unplug (const juce::String& name)
{
    const std::lock_guard<std::mutex> sl (lock);
    present.removeString (name);
}

void FakeMidiDevices::makeUnopenable (const juce::String& name, bool refuse)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (refuse)
        unopenable.insert (name);
    else
        unopenable.erase (name);
}

juce::Array<juce::MidiDeviceInfo> FakeMidiDevices::listDevices() const
{
    const std::lock_guard<std::mutex> sl (lock);
    juce::Array<juce::MidiDeviceInfo> devices;

    for (auto& name : present)
        devices.add ({ name, prefix + name });

    return devices;
}

juce::String FakeMidiDevices::openByIdentifier (const juce::String& identifier)
{
    const auto name = identifier.fromFirstOccurrenceOf (prefix, false, false);
    const std::lock_guard<std::mutex> sl (lock);

    // The prefix must stand at the start: with the prefix "fake:", "xfake:Synth" also gives
    // "Synth" above but is turned away here. A refused open is not counted.
    if (! identifier.startsWith (prefix) || ! present.contains (name) || unopenable.count (name) > 0)
        return {};

    ++opens[name];
    return name;
}

int FakeMidiDevices::getNumOpens (const juce::String& name) const
{
    const std::lock_guard<std::mutex> sl (lock);
    const auto found = opens.find (name);
    return found != opens.end() ? found->second : 0;
}
