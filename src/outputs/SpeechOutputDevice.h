#pragma once

#include "outputs/OutputDevice.h"

/**
    The speech output: a text with its voice, volume and rate, kept in the
    project and shown by the editors. It speaks nothing on this platform.
*/
class SpeechOutputDevice final : public OutputDevice
{
public:
    SpeechOutputDevice (const juce::ValueTree& node, const EngineFlags& flags);

    void refreshFromTree() override;
    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property) override;
    void sendValueToOutput (float) override {}

    /** Message thread. */
    const juce::String& getText() const noexcept { return text; }
    const juce::String& getVoice() const noexcept { return voice; }
    float getVolume() const noexcept { return volume; }

private:
    juce::String text;
    juce::String voice;
    float volume = 1.0f;
};
