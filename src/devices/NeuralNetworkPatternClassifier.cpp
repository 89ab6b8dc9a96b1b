/*
 * Teaches a network one output per class from the labelled examples and picks a class by the
 * greatest output. train turns the examples into patterns and runs the network over them; until
 * then classify answers -1. A second instance from createUntrainedCopy can train apart, and
 * swapModelWith then exchanges network, patterns and trained flag, while each side keeps its own
 * examples and threshold.
 */
#include "devices/NeuralNetworkPatternClassifier.h"

#include "devices/NeuralPatternSimpleInternal.h"

NeuralNetworkPatternClassifier::NeuralNetworkPatternClassifier (int numInputsToUse, int numClassesToUse)
    : PatternClassifier (numInputsToUse, numClassesToUse)
{
    reset();
    outputThreshold.store (0.4f);
}

void NeuralNetworkPatternClassifier::reset()
{
    isTrained = false;
    // With 8 inputs and 3 classes the sizes are 8, 9 and 3. The new network replaces the old one,
    // so nothing learnt carries over.
    const juce::Array<int> sizes { numInputs, juce::jmax (numInputs, numClasses) + 1, numClasses };
    network = std::make_unique<NeuralNetworkSimpleInternal> (sizes, 0.25f, 0.01f);
}

void NeuralNetworkPatternClassifier::train()
{
    patterns.clear();

    for (auto* e : examples)
    {
        juce::Array<float> targets;
        targets.insertMultiple (0, 0.0f, numClasses);

        // A label outside 0 to numClasses - 1 leaves the targets at 0, so that example teaches the
        // network to choose no class.
        if (juce::isPositiveAndBelow (e->label, numClasses))
            targets.setUnchecked (e->label, 1.0f);

        patterns.add (new NeuralPatternSimpleInternal (e->features, targets));
    }

    network->train (patterns, trainingEpochs);
    isTrained = true;
}

void NeuralNetworkPatternClassifier::clearModel()
{
    network.reset();
    reset();
}

int NeuralNetworkPatternClassifier::classify (const juce::Array<float>& features)
{
    if (! isTrained)
        return -1;

    network->computeOutputs (outputs, features);

    int best = -1;
    float bestValue = 0.0f;

    for (int i = 0; i < outputs.size(); ++i)
    {
        // Strictly greater, so a tie keeps the lower index: 0.3, 0.7, 0.7 gives class 1.
        if (outputs.getUnchecked (i) > bestValue)
        {
            best = i;
            bestValue = outputs.getUnchecked (i);
        }
    }

    return best >= 0 && bestValue > outputThreshold.load() ? best : -1;
}

std::unique_ptr<PatternClassifier> NeuralNetworkPatternClassifier::createUntrainedCopy() const
{
    auto copy = std::make_unique<NeuralNetworkPatternClassifier> (numInputs, numClasses);
    copy->outputThreshold.store (outputThreshold.load());
    copyExamplesInto (*copy);
    return copy;
}

void NeuralNetworkPatternClassifier::swapModelWith (PatternClassifier& other)
{
    if (auto* nn = dynamic_cast<NeuralNetworkPatternClassifier*> (&other))
    {
        std::swap (network, nn->network);
        std::swap (isTrained, nn->isTrained);
        patterns.swapWith (nn->patterns);
    }
    else
    {
        jassertfalse;
    }
}
