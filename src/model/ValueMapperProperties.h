#pragma once

#include "core/ValueMapper.h"

#include <juce_data_structures/juce_data_structures.h>

/**
    The five properties of a mapping node that a ValueMapper follows:
    InputMin, InputMax, OutputMin, OutputMax and WarpFactor. Message thread.
*/
namespace ValueMapperProperties
{
/** Sets all five from the node in one edit, so that the device thread never maps with half of them new. */
void readAll (ValueMapper& mapper, const juce::ValueTree& node);

/** Whether the property is one of the five. */
bool isMapperProperty (const juce::Identifier& property);

/** Applies one changed property of the node; false when it is none of the five. */
bool apply (ValueMapper& mapper, const juce::ValueTree& node, const juce::Identifier& property);
} // namespace ValueMapperProperties
