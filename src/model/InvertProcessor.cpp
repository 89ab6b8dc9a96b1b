/*
 * Mirrors each value within the MIDI range, or passes it on unchanged.
 */
#include "model/InvertProcessor.h"

#include <algorithm>

void InvertProcessor::createParameters()
{
    minValue = std::make_shared<FloatProcessorParameter> ("minValue", "Min Value", 0.0f);
    active = std::make_shared<BoolProcessorParameter> ("active", "Active", true);

    parameters[minValue->id] = minValue;
    parameters[active->id] = active;
}

void InvertProcessor::process (int, float value)
{
    if (! outputCallback)
        return;

    const bool isActive = active == nullptr || active->value.load (std::memory_order_relaxed);
    const float floor = minValue != nullptr ? minValue->value.load (std::memory_order_relaxed) : 0.0f;

    // With a minimum of 20, 100 gives max(27, 20) = 27 and 120 gives max(7, 20) = 20.
    outputCallback (0, isActive ? std::max (rangeTop - value, floor) : value);
}
