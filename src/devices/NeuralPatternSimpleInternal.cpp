/*
 * Copies both arrays into the pattern, so the caller may change or free its own.
 */
#include "devices/NeuralPatternSimpleInternal.h"

NeuralPatternSimpleInternal::NeuralPatternSimpleInternal (const juce::Array<float>& inputsToUse,
                                                          const juce::Array<float>& targetsToUse)
    : inputs (inputsToUse),
      targets (targetsToUse)
{
}
