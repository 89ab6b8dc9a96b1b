#pragma once

#include "platform/MidiSequencer.h"
#include "platform/VirtualMidiDriver.h"

#include <atomic>

/**
    The virtual MIDI port on Linux: a readable and a writable port of the same
    name on the program's ALSA sequencer client, made with the framework's MIDI
    device creation, so that other programs see it as a MIDI source and sink.
    The sequencer it is handed says whether a port can be made at all.
*/
class AlsaVirtualMidiDriver final : public VirtualMidiDriver
{
public:
    explicit AlsaVirtualMidiDriver (MidiSequencer& sequencerToAsk) noexcept : sequencer (sequencerToAsk) {}

    juce::String getFacilityName() override { return "ALSA sequencer"; }
    juce::String getVersion() override;
    juce::String getDriverVersion() override;
    std::unique_ptr<Port> createPort (const juce::String& name, ReceiveCallback onReceive, int maxSysexLength,
                                      bool parseIntoMessages) override;
    int getLastError() override { return lastError.load(); }

private:
    MidiSequencer& sequencer;
    std::atomic<int> lastError { 0 };
};
