/*
 * Runs values forward through a chain of layers and trains them by sending the output errors back
 * through the same chain. Each layer's result feeds the next in computeOutputs; trainPattern then
 * walks the layers in reverse, each handing its error array to the one before. The backward walk
 * depends on what the forward pass has just left in the layers, so the two must stay paired. The
 * weight accessors and the text model number the weight layers from 0, leaving out the inputs.
 */
#include "devices/NeuralNetworkSimpleInternal.h"

#include <charconv>
#include <iostream>

namespace
{
// Locale-independent, so that the model always uses a full stop.
juce::String fixed (double value, int decimals)
{
    // Large enough for the widest float at 16 decimals: a sign, 39 digits, the full stop and 16
    // decimals make 57 characters.
    char buffer[128];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the length has to come from the end pointer.
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

juce::String column (int value) { return juce::String (value).paddedLeft (' ', 4); }
} // namespace

NeuralNetworkSimpleInternal::NeuralNetworkSimpleInternal (const juce::Array<int>& sizes, float learnRateToUse,
                                                          float actFuncOffsetToUse)
    : learnRate (learnRateToUse),
      actFuncOffset (actFuncOffsetToUse)
{
    if (sizes.size() >= 2)
    {
        // Sizes 8, 9, 3 make two layers: 9 nodes on 8 inputs, then 3 nodes on 9 inputs.
        for (int i = 1; i < sizes.size(); ++i)
            layers.add (new NeuralLayerSimpleInternal (sizes[i], sizes[i - 1]));

        numInputs = sizes.getFirst();
        numOutputs = sizes.getLast();
    }
    else
    {
        // A single size of 5 gives two layers of 5 nodes on 5 inputs; an empty list, or a size
        // below 1, counts as 1. There is thus at least one layer in either branch.
        const int size = sizes.isEmpty() ? 1 : juce::jmax (1, sizes.getFirst());
        layers.add (new NeuralLayerSimpleInternal (size, size));
        layers.add (new NeuralLayerSimpleInternal (size, size));
        numInputs = numOutputs = size;
    }

    errors.insertMultiple (0, 0.0f, juce::jmax (0, numOutputs));
}

void NeuralNetworkSimpleInternal::getLayerSizes (juce::Array<int>& sizes) const
{
    sizes.clearQuick();
    sizes.add (numInputs);

    for (auto* layer : layers)
        sizes.add (layer->getNumNodes());
}

int NeuralNetworkSimpleInternal::getLayerSize (int layer) const
{
    // Index 0 is the first layer with weights, not the inputs. The array gives null for an index
    // out of range, which becomes a size of 0 here and makes the setters below do nothing.
    auto* l = layers[layer];
    return l != nullptr ? l->getNumNodes() : 0;
}

void NeuralNetworkSimpleInternal::randomiseWeights (float range)
{
    for (auto* layer : layers)
        layer->randomiseWeights (range);
}

void NeuralNetworkSimpleInternal::perturbWeights (float range)
{
    for (auto* layer : layers)
        layer->perturbWeights (range);
}

void NeuralNetworkSimpleInternal::setNodeWeights (int layer, int node, const juce::Array<float>& weights, float bias)
{
    if (auto* l = layers[layer])
        l->setNodeWeights (node, weights, bias);
}

void NeuralNetworkSimpleInternal::setNodeBias (int layer, int node, float bias)
{
    if (auto* l = layers[layer])
        l->setNodeBias (node, bias);
}

void NeuralNetworkSimpleInternal::setWeight (int layer, int node, int index, float value)
{
    if (auto* l = layers[layer])
        l->setNodeWeight (node, index, value);
}

void NeuralNetworkSimpleInternal::getNodeWeights (int layer, int node, juce::Array<float>& weights, float& bias) const
{
    if (auto* l = layers[layer])
        l->getNodeWeights (node, weights, bias);
}

juce::String NeuralNetworkSimpleInternal::toText() const
{
    juce::String text;
    text << "NeuralNetworkSimple:v1\n";
    text << "learnRate: " << fixed (learnRate, 6) << " actFuncOffset: " << fixed (actFuncOffset, 6) << "\n";
    text << "Layers:" << column (getNumLayers()) << "\n";
    // In this list the inputs are layer 0 and the weight layers start at 1, whereas the weight
    // rows further down number the weight layers from 0.
    text << "Layer " << column (0) << ":" << column (numInputs) << "\n";

    for (int i = 0; i < layers.size(); ++i)
        text << "Layer " << column (i + 1) << ":" << column (layers[i]->getNumNodes()) << "\n";

    juce::Array<float> weights;
    float bias = 0.0f;

    for (int i = 0; i < layers.size(); ++i)
    {
        for (int j = 0; j < layers[i]->getNumNodes(); ++j)
        {
            layers[i]->getNodeWeights (j, weights, bias);
            // The index -1 marks the row as the node's bias; its weights follow from index 0.
            text << column (i) << " " << column (j) << " " << column (-1) << "   " << fixed (bias, 16) << "\n";

            for (int k = 0; k < weights.size(); ++k)
                text << column (i) << " " << column (j) << " " << column (k) << "   " << fixed (weights[k], 16) << "\n";
        }
    }

    return text;
}

bool NeuralNetworkSimpleInternal::saveToFile (const juce::String& path) const
{
    // The framework's stream, not the standard library's: its file is close-on-exec.
    juce::FileOutputStream file { juce::File (path) };

    // The stream opens an existing file at its end, so it is moved to the start and cut there;
    // otherwise the model would be appended to the old one.
    if (file.openedOk() && file.setPosition (0) && file.truncate().wasOk())
    {
        const auto text = toText();
        file.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        // Writes are buffered, so a full disk may show only at the flush: the status is read after
        // it.
        file.flush();

        if (file.getStatus().wasOk())
            return true;
    }

    std::cerr << "Korvel: cannot write the network model to \"" << path << "\"\n";
    return false;
}

void NeuralNetworkSimpleInternal::computeOutputs (juce::Array<float>& outputs, const juce::Array<float>& inputs)
{
    const juce::Array<float>* current = &inputs;

    for (auto* layer : layers)
        current = &layer->computeOutputs (*current);

    // Element-wise, so that a caller's array keeps its storage.
    outputs.clearQuick();
    outputs.addArray (*current);
}

void NeuralNetworkSimpleInternal::trainPattern (const juce::Array<float>& inputs, const juce::Array<float>& targets)
{
    computeOutputs (scratchOutputs, inputs);

    // Target minus output, so that a positive error raises the output: target 1 and output 0.3
    // give 0.7. Targets missing at the end count as 0.
    for (int i = 0; i < errors.size(); ++i)
        errors.setUnchecked (i, targets[i] - scratchOutputs[i]);

    const juce::Array<float>* e = &errors;

    // Last layer first, because a layer's error is known only once the layer after it has passed
    // its share back.
    for (int i = layers.size(); --i >= 0;)
        e = &layers.getUnchecked (i)->backPropagate (*e, actFuncOffset, learnRate);
}

void NeuralNetworkSimpleInternal::train (const juce::OwnedArray<NeuralPatternBaseInternal>& patterns, int epochs)
{
    if (patterns.isEmpty())
        return;

    // The weights move after each pattern, not once per epoch: 20 patterns over 500 epochs make
    // 10000 steps, and the pattern order affects the result.
    for (int epoch = 0; epoch < epochs; ++epoch)
        for (auto* pattern : patterns)
            trainPattern (pattern->getInputs(), pattern->getTargets());
}
