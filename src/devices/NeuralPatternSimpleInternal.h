/*
 * Keeps one example's inputs and targets together for as long as the network trains on them.
 */
#pragma once

#include "devices/NeuralPatternBaseInternal.h"

/** A training pattern holding its own copies of the inputs and targets. */
class NeuralPatternSimpleInternal final : public NeuralPatternBaseInternal
{
public:
    NeuralPatternSimpleInternal (const juce::Array<float>& inputs, const juce::Array<float>& targets);

    int getNumInputs() const override { return inputs.size(); }
    int getNumTargets() const override { return targets.size(); }
    /* Refers to the pattern's own array, so it is valid only while the pattern lives; the same
       holds for getTargets. */
    const juce::Array<float>& getInputs() const override { return inputs; }
    const juce::Array<float>& getTargets() const override { return targets; }

private:
    juce::Array<float> inputs;
    juce::Array<float> targets;

    JUCE_DECLARE_NON_COPYABLE (NeuralPatternSimpleInternal)
};
