#pragma once

#include "devices/NeuralLayerSimpleInternal.h"
#include "devices/NeuralNetworkBaseInternal.h"

/**
    A small multilayer perceptron: sigmoid layers, online back-propagation
    with a learning rate and an offset added to the sigmoid's derivative (which
    keeps saturated nodes learning). All arithmetic is single precision.
*/
class NeuralNetworkSimpleInternal final : public NeuralNetworkBaseInternal
{
public:
    /** sizes: the input count, then the node count of each layer; fewer than two sizes give two square layers. */
    NeuralNetworkSimpleInternal (const juce::Array<int>& sizes, float learnRate, float actFuncOffset);

    int getNumLayers() const override { return layers.size() + 1; }
    int getNumWeightLayers() const override { return layers.size(); }
    int getNumInputs() const override { return numInputs; }
    int getNumOutputs() const override { return numOutputs; }
    void getLayerSizes (juce::Array<int>& sizes) const override;
    bool hasShape (int inputs, int outputs) const override { return inputs == numInputs && outputs == numOutputs; }
    int getLayerSize (int layer) const override;
    float getLearnRate() const override { return learnRate; }
    float getActFuncOffset() const override { return actFuncOffset; }
    void setLearnRate (float rate) override { learnRate = rate; }
    void setActFuncOffset (float offset) override { actFuncOffset = offset; }
    juce::Array<float> getErrors() const override { return errors; }
    void randomiseWeights (float range) override;
    void perturbWeights (float range) override;
    void setNodeWeights (int layer, int node, const juce::Array<float>& weights, float bias) override;
    void setNodeBias (int layer, int node, float bias) override;
    void setWeight (int layer, int node, int index, float value) override;
    void getNodeWeights (int layer, int node, juce::Array<float>& weights, float& bias) const override;
    bool saveToFile (const juce::String& path) const override;
    void computeOutputs (juce::Array<float>& outputs, const juce::Array<float>& inputs) override;
    void trainPattern (const juce::Array<float>& inputs, const juce::Array<float>& targets) override;
    void train (const juce::OwnedArray<NeuralPatternBaseInternal>& patterns, int epochs) override;

    /** The text model as saveToFile writes it. */
    juce::String toText() const;

private:
    float learnRate;
    float actFuncOffset;
    juce::OwnedArray<NeuralLayerSimpleInternal> layers;
    int numInputs = 1;
    int numOutputs = 1;
    juce::Array<float> errors;
    juce::Array<float> scratchOutputs;

    JUCE_DECLARE_NON_COPYABLE (NeuralNetworkSimpleInternal)
};
