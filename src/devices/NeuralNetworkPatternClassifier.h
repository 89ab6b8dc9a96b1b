#pragma once

#include "devices/NeuralNetworkSimpleInternal.h"
#include "devices/PatternClassifier.h"

#include <atomic>

/**
    A classifier on a three-layer perceptron (inputs, a hidden layer one
    larger than the larger of inputs and classes, one output per class),
    trained for 500 epochs. A class is given only when its output is the
    greatest and above the output threshold.
*/
class NeuralNetworkPatternClassifier final : public PatternClassifier
{
public:
    static constexpr int trainingEpochs = 500;

    NeuralNetworkPatternClassifier (int numInputs, int numClasses);

    void reset() override;
    void train() override;
    void clearModel() override;

    /** Allocates nothing once the first classification has sized its outputs. */
    int classify (const juce::Array<float>& features) override;

    std::unique_ptr<PatternClassifier> createUntrainedCopy() const override;
    void swapModelWith (PatternClassifier& other) override;

    bool isModelTrained() const noexcept { return isTrained; }
    float getOutputThreshold() const noexcept { return outputThreshold.load(); }
    void setOutputThreshold (float threshold) noexcept { outputThreshold.store (threshold); }
    NeuralNetworkSimpleInternal& getNetwork() noexcept { return *network; }

private:
    bool isTrained = false;
    std::atomic<float> outputThreshold { 0.4f };
    std::unique_ptr<NeuralNetworkSimpleInternal> network;
    juce::OwnedArray<NeuralPatternBaseInternal> patterns;
    juce::Array<float> outputs;

    JUCE_DECLARE_NON_COPYABLE (NeuralNetworkPatternClassifier)
};
