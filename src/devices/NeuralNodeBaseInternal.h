#pragma once

#include <juce_core/juce_core.h>

/** One neuron of a feed-forward network: a weighted sum of its inputs and a bias through the logistic sigmoid. */
class NeuralNodeBaseInternal
{
public:
    virtual ~NeuralNodeBaseInternal() = default;

    /** Draws the bias and every weight anew, uniform in [-range, range]. */
    virtual void randomiseWeights (float range) = 0;

    /** Adds noise uniform in [-range, range] to the bias and to every weight. */
    virtual void perturbWeights (float range) = 0;

    /** Takes the weights only when there are as many as the node has. */
    virtual void setWeights (const juce::Array<float>& weights, float bias) = 0;
    virtual void setBias (float bias) = 0;
    virtual void setWeight (int index, float value) = 0;
    virtual void getWeights (juce::Array<float>& weights, float& bias) const = 0;
    virtual int getNumWeights() const = 0;

    /** The node's activation for these inputs; also kept as the node's last output. */
    virtual float computeOutput (const juce::Array<float>& inputs) = 0;

    /** One back-propagation step for this node, adding its share of the error to backErrors. */
    virtual void adjustWeights (const juce::Array<float>& inputs, float error, float actFuncOffset, float learnRate,
                                juce::Array<float>& backErrors) = 0;
};
