#pragma once

#include <juce_core/juce_core.h>

/** One training pattern of a network: the inputs and the outputs they should give. */
class NeuralPatternBaseInternal
{
public:
    virtual ~NeuralPatternBaseInternal() = default;

    virtual int getNumInputs() const = 0;
    virtual int getNumTargets() const = 0;
    virtual const juce::Array<float>& getInputs() const = 0;
    virtual const juce::Array<float>& getTargets() const = 0;
};
