#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

/**
    The feature values a device offers for recording labelled posture data:
    a fixed set, all 0 until the device writes them. Any thread may write a
    value; readers take a copy.
*/
class DataCollectionClient
{
public:
    static constexpr int numValues = 8;

    juce::Array<float> getDataCollectionValues() const;
    void setDataCollectionValue (int index, float value) noexcept;

private:
    std::array<std::atomic<float>, numValues> values {};
};
