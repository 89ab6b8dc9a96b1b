#pragma once

#include <juce_core/juce_core.h>

/**
    The description a dragged device input carries: an array of exactly five
    elements, "DeviceInput", the device's unique id, the input's kind, its
    identifier text and its group (-1 for none). Anything else is no device
    input, whatever it holds.
*/
namespace DeviceInputDragDescription
{
constexpr int numElements = 5;
constexpr int deviceIdIndex = 1, kindIndex = 2, inputIdIndex = 3, groupIndex = 4;

inline bool isDeviceInput (const juce::var& description)
{
    const auto* values = description.getArray();
    return values != nullptr && values->size() == numElements && values->getReference (0).toString() == "DeviceInput";
}
} // namespace DeviceInputDragDescription
