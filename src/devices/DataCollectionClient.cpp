/*
 * Keeps each feature value in its own relaxed atomic, so a copy may mix older and newer values;
 * indices outside 0 to 7 are ignored.
 */
#include "devices/DataCollectionClient.h"

juce::Array<float> DataCollectionClient::getDataCollectionValues() const
{
    juce::Array<float> copy;

    for (auto& v : values)
        copy.add (v.load (std::memory_order_relaxed));

    return copy;
}

void DataCollectionClient::setDataCollectionValue (int index, float value) noexcept
{
    if (index >= 0 && index < numValues)
        values[(size_t) index].store (value, std::memory_order_relaxed);
}
