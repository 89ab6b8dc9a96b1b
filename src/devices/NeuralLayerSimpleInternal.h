/*
 * Declares a layer that owns its nodes and the working arrays of both passes. Because
 * computeOutputs and backPropagate write to those arrays and return references to them, one layer
 * object holds the state of one pattern at a time.
 */
#pragma once

#include "devices/NeuralLayerBaseInternal.h"
#include "devices/NeuralNodeSimpleInternal.h"

/** A layer of sigmoid neurons that keeps its last inputs, outputs and back-propagated errors. */
class NeuralLayerSimpleInternal final : public NeuralLayerBaseInternal
{
public:
    /** Both counts are raised to at least 1. */
    NeuralLayerSimpleInternal (int numNodes, int numInputs);

    int getNumNodes() const override { return nodes.size(); }
    /* Counts the stored inputs, so after computeOutputs this is the size of the array last passed
       in. */
    int getNumInputs() const override { return inputs.size(); }
    int getNumOutputs() const override { return outputs.size(); }
    void randomiseWeights (float range) override;
    void perturbWeights (float range) override;
    void setNodeWeights (int node, const juce::Array<float>& weights, float bias) override;
    void setNodeBias (int node, float bias) override;
    void setNodeWeight (int node, int index, float value) override;
    void getNodeWeights (int node, juce::Array<float>& weights, float& bias) const override;
    const juce::Array<float>& computeOutputs (const juce::Array<float>& newInputs) override;
    const juce::Array<float>& backPropagate (const juce::Array<float>& errors, float actFuncOffset,
                                             float learnRate) override;

private:
    juce::OwnedArray<NeuralNodeSimpleInternal> nodes;
    juce::Array<float> outputs;
    juce::Array<float> inputs;
    /* One error per input, sized in the constructor and not resized by computeOutputs. */
    juce::Array<float> backErrors;

    JUCE_DECLARE_NON_COPYABLE (NeuralLayerSimpleInternal)
};
