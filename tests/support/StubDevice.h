#pragma once

#include "devices/Device.h"

/**
    A device with nothing behind it: no hardware to reach, no tile, no
    summaries, feedback values dropped. Tests derive the kinds they need from
    it and override only what they look at.
*/
class StubDevice : public Device
{
public:
    using Device::Device;

    void refreshFromTree() override {}
    juce::String getIconName() const override { return {}; }
    juce::Component* createDeviceFeedbackSummaryComponent (juce::Identifier&, juce::ValueTree&) override
    {
        return nullptr;
    }
    void outputValueReceived (juce::Identifier&, juce::var, float) override {}
    void requestConnection() override {}
};
