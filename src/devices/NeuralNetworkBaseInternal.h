#pragma once

#include "devices/NeuralPatternBaseInternal.h"

#include <juce_core/juce_core.h>

/** A fully connected feed-forward network trained online by error back-propagation. */
class NeuralNetworkBaseInternal
{
public:
    virtual ~NeuralNetworkBaseInternal() = default;

    /** Weight layers plus the input layer. */
    virtual int getNumLayers() const = 0;
    virtual int getNumWeightLayers() const = 0;
    virtual int getNumInputs() const = 0;
    virtual int getNumOutputs() const = 0;

    /** The input count followed by the node count of every weight layer. */
    virtual void getLayerSizes (juce::Array<int>& sizes) const = 0;
    virtual bool hasShape (int numInputs, int numOutputs) const = 0;

    /** Node count of one weight layer. */
    virtual int getLayerSize (int layer) const = 0;

    virtual float getLearnRate() const = 0;
    virtual float getActFuncOffset() const = 0;
    virtual void setLearnRate (float rate) = 0;
    virtual void setActFuncOffset (float offset) = 0;

    /** The output errors of the last training step. */
    virtual juce::Array<float> getErrors() const = 0;

    virtual void randomiseWeights (float range) = 0;
    virtual void perturbWeights (float range) = 0;
    virtual void setNodeWeights (int layer, int node, const juce::Array<float>& weights, float bias) = 0;
    virtual void setNodeBias (int layer, int node, float bias) = 0;
    virtual void setWeight (int layer, int node, int index, float value) = 0;
    virtual void getNodeWeights (int layer, int node, juce::Array<float>& weights, float& bias) const = 0;

    /** Writes the network as a "NeuralNetworkSimple:v1" text model; false when the file cannot be written. */
    virtual bool saveToFile (const juce::String& path) const = 0;

    virtual void computeOutputs (juce::Array<float>& outputs, const juce::Array<float>& inputs) = 0;
    virtual void trainPattern (const juce::Array<float>& inputs, const juce::Array<float>& targets) = 0;

    /** Presents every pattern once per epoch, in list order. */
    virtual void train (const juce::OwnedArray<NeuralPatternBaseInternal>& patterns, int epochs) = 0;
};
