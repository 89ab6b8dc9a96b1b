#pragma once

#include <juce_core/juce_core.h>

/** One layer of neurons that share their inputs. */
class NeuralLayerBaseInternal
{
public:
    virtual ~NeuralLayerBaseInternal() = default;

    virtual int getNumNodes() const = 0;
    virtual int getNumInputs() const = 0;
    virtual int getNumOutputs() const = 0;
    virtual void randomiseWeights (float range) = 0;
    virtual void perturbWeights (float range) = 0;
    virtual void setNodeWeights (int node, const juce::Array<float>& weights, float bias) = 0;
    virtual void setNodeBias (int node, float bias) = 0;
    virtual void setNodeWeight (int node, int index, float value) = 0;
    virtual void getNodeWeights (int node, juce::Array<float>& weights, float& bias) const = 0;

    /** Runs every node on the inputs; returns the layer's outputs, one per node. */
    virtual const juce::Array<float>& computeOutputs (const juce::Array<float>& inputs) = 0;

    /** Adjusts every node for its error; returns the error to hand to the previous layer, one per input. */
    virtual const juce::Array<float>& backPropagate (const juce::Array<float>& errors, float actFuncOffset,
                                                     float learnRate) = 0;
};
