#pragma once

#include "platform/VirtualMidiDriver.h"

#include <atomic>

/**
    The virtual MIDI port on Linux: a readable and a writable port of the same
    name on the program's ALSA sequencer client, made with the framework's MIDI
    device creation, so that other programs see it as a MIDI source and sink.
*/
class AlsaVirtualMidiDriver final : public VirtualMidiDriver
{
public:
    juce::String getFacilityName() override { return "ALSA sequencer"; }
    juce::String getVersion() override;
    juce::String getDriverVersion() override;
    std::unique_ptr<Port> createPort (const juce::String& name, ReceiveCallback onReceive, int maxSysexLength,
                                      bool parseIntoMessages) override;
    int getLastError() override { return lastError.load(); }

private:
    std::atomic<int> lastError { 0 };
};
