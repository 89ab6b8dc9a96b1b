/*
 * Runs a layer of nodes forwards and trains it backwards. computeOutputs keeps a copy of its
 * inputs, and backPropagate adjusts the weights against that copy, so the forward pass for a
 * pattern has to come first. Both return references to member arrays, which the next call of the
 * same method overwrites.
 */
#include "devices/NeuralLayerSimpleInternal.h"

NeuralLayerSimpleInternal::NeuralLayerSimpleInternal (int numNodes, int numInputs)
{
    numNodes = juce::jmax (1, numNodes);
    numInputs = juce::jmax (1, numInputs);

    outputs.insertMultiple (0, 0.0f, numNodes);
    inputs.insertMultiple (0, 0.0f, numInputs);
    backErrors.insertMultiple (0, 0.0f, numInputs);

    for (int i = 0; i < numNodes; ++i)
        nodes.add (new NeuralNodeSimpleInternal (numInputs));
}

void NeuralLayerSimpleInternal::randomiseWeights (float range)
{
    for (auto* node : nodes)
        node->randomiseWeights (range);
}

void NeuralLayerSimpleInternal::perturbWeights (float range)
{
    for (auto* node : nodes)
        node->perturbWeights (range);
}

void NeuralLayerSimpleInternal::setNodeWeights (int node, const juce::Array<float>& weights, float bias)
{
    // OwnedArray gives a null pointer for an index out of range, so a bad node number is ignored.
    if (auto* n = nodes[node])
        n->setWeights (weights, bias);
}

void NeuralLayerSimpleInternal::setNodeBias (int node, float bias)
{
    if (auto* n = nodes[node])
        n->setBias (bias);
}

void NeuralLayerSimpleInternal::setNodeWeight (int node, int index, float value)
{
    if (auto* n = nodes[node])
        n->setWeight (index, value);
}

void NeuralLayerSimpleInternal::getNodeWeights (int node, juce::Array<float>& weights, float& bias) const
{
    // For a node out of range, weights and bias keep what the caller had in them.
    if (auto* n = nodes[node])
        n->getWeights (weights, bias);
}

const juce::Array<float>& NeuralLayerSimpleInternal::computeOutputs (const juce::Array<float>& newInputs)
{
    // Copied element by element so that a classification reuses the storage
    // instead of allocating.
    inputs.clearQuick();
    inputs.addArray (newInputs);

    for (int i = 0; i < nodes.size(); ++i)
        outputs.setUnchecked (i, nodes.getUnchecked (i)->computeOutput (inputs));

    return outputs;
}

const juce::Array<float>& NeuralLayerSimpleInternal::backPropagate (const juce::Array<float>& errors,
                                                                    float actFuncOffset, float learnRate)
{
    // The nodes share this array, so the previous step's errors are cleared before the first node
    // gets it.
    for (auto& e : backErrors)
        e = 0.0f;

    // errors[j] reads as 0 when the caller passes fewer errors than there are nodes.
    for (int j = 0; j < nodes.size(); ++j)
        nodes.getUnchecked (j)->adjustWeights (inputs, errors[j], actFuncOffset, learnRate, backErrors);

    return backErrors;
}
