#pragma once

#include "support/EngineTest.h"
#include "support/TestGlove.h"

#include <utility>
#include <vector>

/** EngineTest with the test glove kinds registered, and helpers to read what a glove queued. */
class GloveTest : public EngineTest
{
protected:
    void SetUp() override;

    std::shared_ptr<TestGlove> addGlove (const juce::Identifier& type = TestGlove::type, int hand = -1);

    /** The events the glove queued since the last call, as (input, value), in order. */
    static std::vector<std::pair<juce::Identifier, float>> takeEvents (Device& device);

    /** The values queued for one input, taking every queued event. */
    static std::vector<float> takeValuesOf (Device& device, const juce::Identifier& input);
};

/** Records a device's status reports. */
class RecordingStatusListener : public Device::StatusListener
{
public:
    void statusChanged (int, const juce::Identifier& property, const juce::var& value) override
    {
        reports.push_back ({ property, value });
    }

    std::vector<juce::var> valuesOf (const juce::Identifier& property) const
    {
        std::vector<juce::var> values;

        for (auto& r : reports)
            if (r.first == property)
                values.push_back (r.second);

        return values;
    }

    std::vector<std::pair<juce::Identifier, juce::var>> reports;
};
