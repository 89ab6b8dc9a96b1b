/*
 * Computes one sigmoid activation from a weighted sum and keeps it for the learning step that
 * follows. adjustWeights takes the slope from the stored output, so computeOutput must have run on
 * the same inputs just before.
 */
#pragma once

#include "devices/NeuralNodeBaseInternal.h"

/** A logistic-sigmoid neuron with one weight per input. */
class NeuralNodeSimpleInternal final : public NeuralNodeBaseInternal
{
public:
    /** Starts with small random weights; a count below 1 leaves the node without weights. */
    explicit NeuralNodeSimpleInternal (int numWeights);

    void randomiseWeights (float range) override;
    void perturbWeights (float range) override;
    void setWeights (const juce::Array<float>& newWeights, float newBias) override;
    void setBias (float newBias) override { bias = newBias; }
    void setWeight (int index, float value) override;
    void getWeights (juce::Array<float>& weightsOut, float& biasOut) const override;
    int getNumWeights() const override { return weights.size(); }
    float computeOutput (const juce::Array<float>& inputs) override;
    void adjustWeights (const juce::Array<float>& inputs, float error, float actFuncOffset, float learnRate,
                        juce::Array<float>& backErrors) override;

    float getBias() const noexcept { return bias; }
    float getOutput() const noexcept { return output; }

private:
    float bias = 0.0f;
    /* At 0 or 1 the slope output * (1 - output) is 0, and at 0.5 it peaks at 0.25. */
    float output = 0.0f;
    /* The count is fixed at construction; setWeights ignores an array of another size. */
    juce::Array<float> weights;

    JUCE_DECLARE_NON_COPYABLE (NeuralNodeSimpleInternal)
};
