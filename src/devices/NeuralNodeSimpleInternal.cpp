#include "devices/NeuralNodeSimpleInternal.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
// rand() is taken as a 15-bit source on every platform, so that the weights
// start in the same range wherever the program runs.
float uniformRandom (float range)
{
    const auto draw = (double) (std::rand() % 32768) / 32767.0;
    return (float) (draw * 2.0 * (double) range - (double) range);
}
} // namespace

NeuralNodeSimpleInternal::NeuralNodeSimpleInternal (int numWeights)
{
    if (numWeights < 1)
    {
        // Through the C++ stream, which the program hands to a writer of its own: never held up by the console.
        std::cout << "NEURALNODE():error in numweights\n";
    }
    else
    {
        weights.insertMultiple (0, 0.0f, numWeights);
    }

    randomiseWeights (0.1f);
}

void NeuralNodeSimpleInternal::randomiseWeights (float range)
{
    bias = uniformRandom (range);

    for (auto& w : weights)
        w = uniformRandom (range);
}

void NeuralNodeSimpleInternal::perturbWeights (float range)
{
    bias += uniformRandom (range);

    for (auto& w : weights)
        w += uniformRandom (range);
}

void NeuralNodeSimpleInternal::setWeights (const juce::Array<float>& newWeights, float newBias)
{
    if (newWeights.size() != weights.size())
        return;

    weights = newWeights;
    bias = newBias;
}

void NeuralNodeSimpleInternal::setWeight (int index, float value)
{
    if (juce::isPositiveAndBelow (index, weights.size()))
        weights.setUnchecked (index, value);
}

void NeuralNodeSimpleInternal::getWeights (juce::Array<float>& weightsOut, float& biasOut) const
{
    weightsOut = weights;
    biasOut = bias;
}

float NeuralNodeSimpleInternal::computeOutput (const juce::Array<float>& inputs)
{
    static const float e = (float) std::exp (1.0);

    // Inputs missing at the end count as 0 rather than reading past the array.
    const int n = juce::jmin (weights.size(), inputs.size());
    float sum = 0.0f;

    for (int i = 0; i < n; ++i)
        sum += weights.getUnchecked (i) * inputs.getUnchecked (i);

    output = 1.0f / (std::pow (e, -(sum + bias)) + 1.0f);
    return output;
}

void NeuralNodeSimpleInternal::adjustWeights (const juce::Array<float>& inputs, float error, float actFuncOffset,
                                              float learnRate, juce::Array<float>& backErrors)
{
    const float delta = (output * (1.0f - output) + actFuncOffset) * error;
    const float step = delta * learnRate;

    for (int i = 0; i < weights.size(); ++i)
    {
        auto& w = weights.getReference (i);
        w += step * inputs[i];

        if (i < backErrors.size())
            backErrors.getReference (i) += delta * w;
    }

    bias += step;
}
