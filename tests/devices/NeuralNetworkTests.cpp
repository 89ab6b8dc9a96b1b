/*
 * Checks a small feed-forward network at three levels: one node's output and weight step, a whole
 * network's shape and training, and the text a network is saved as. Expected values are worked out
 * by hand from weights the tests set themselves, because a new node starts with weights of its
 * own. The training tests rest on one order: a node's weights are updated first, and the error
 * handed to the layer before goes through the updated weights. The tests share no state beyond the
 * two helpers below.
 */
#include "devices/NeuralNetworkSimpleInternal.h"
#include "devices/NeuralNodeSimpleInternal.h"
#include "devices/NeuralPatternSimpleInternal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>

namespace
{
float sigmoid (float x) { return 1.0f / (std::pow ((float) std::exp (1.0), -x) + 1.0f); }

// Drops empty lines, so the newline that ends a saved model adds no entry to the count; a test
// that cares about that newline has to look at the raw text.
juce::StringArray linesOf (const juce::String& text)
{
    juce::StringArray lines;
    lines.addTokens (text, "\n", "");
    lines.removeEmptyStrings (false);
    return lines;
}
} // namespace

TEST (NeuralNode, OutputIsSigmoidOfWeightedSumPlusBias)
{
    NeuralNodeSimpleInternal node (2);
    node.setWeights ({ 0.5f, -0.25f }, 0.1f);
    // The sum is 0.5 × 1 - 0.25 × 2 + 0.1 = 0.1, and sigmoid (0.1) is about 0.52498.
    EXPECT_NEAR (node.computeOutput ({ 1.0f, 2.0f }), 0.52498f, 1.0e-5f);
    EXPECT_FLOAT_EQ (node.getOutput(), node.computeOutput ({ 1.0f, 2.0f }));
}

TEST (NeuralNode, AdjustWeightsStepsByDerivativePlusOffsetAndPassesBackTheUpdatedWeight)
{
    NeuralNodeSimpleInternal node (2);
    node.setWeights ({ 0.0f, 0.0f }, 0.0f);
    ASSERT_FLOAT_EQ (node.computeOutput ({ 2.0f, 1.0f }), 0.5f);

    // The first entry starts at 0.5 to show that the node adds to the errors already there, as
    // several nodes of one layer must. It ends at 0.5 + 0.26 × 0.13 = 0.5338; with the old weight
    // of 0 it would have stayed at 0.5.
    juce::Array<float> backErrors { 0.5f, 0.0f };
    node.adjustWeights ({ 2.0f, 1.0f }, 1.0f, 0.01f, 0.25f, backErrors);

    // delta = (0.25 + 0.01) * 1 = 0.26, step = 0.065
    juce::Array<float> weights;
    float bias = 0.0f;
    node.getWeights (weights, bias);
    EXPECT_FLOAT_EQ (weights[0], 0.13f);
    EXPECT_FLOAT_EQ (weights[1], 0.065f);
    EXPECT_FLOAT_EQ (bias, 0.065f);
    EXPECT_FLOAT_EQ (backErrors[0], 0.5f + 0.26f * 0.13f);
    EXPECT_FLOAT_EQ (backErrors[1], 0.26f * 0.065f);
}

TEST (NeuralNode, WeightsOfAnotherLengthAreIgnoredAndStartingWeightsAreSmall)
{
    NeuralNodeSimpleInternal node (3);
    juce::Array<float> weights;
    float bias = 0.0f;
    node.getWeights (weights, bias);
    ASSERT_EQ (weights.size(), 3);

    for (auto w : weights)
        EXPECT_LE (std::abs (w), 0.1f);

    EXPECT_LE (std::abs (bias), 0.1f);

    // Two weights for a node of three inputs: the call is dropped as a whole, so the bias of 5
    // isn't taken either.
    node.setWeights ({ 1.0f, 2.0f }, 5.0f);
    juce::Array<float> after;
    node.getWeights (after, bias);
    EXPECT_EQ (after, weights);
    EXPECT_NE (bias, 5.0f);

    // Said on the standard output's C++ stream, which the program's console writer takes over, not past it.
    std::ostringstream said;
    auto* const console = std::cout.rdbuf (said.rdbuf());
    NeuralNodeSimpleInternal empty (0);
    // The old buffer goes back before the first check, so that a failure is printed to the
    // console, and before the local stream that owns the other buffer is destroyed.
    std::cout.rdbuf (console);
    EXPECT_EQ (said.str(), "NEURALNODE():error in numweights\n");
    EXPECT_EQ (empty.getNumWeights(), 0);
    // With no weights the input counts for nothing and the output is the sigmoid of the bias
    // alone.
    EXPECT_FLOAT_EQ (empty.computeOutput ({ 1.0f }), sigmoid (empty.getBias()));
}

TEST (NeuralNetwork, ShapesFollowTheGivenSizes)
{
    struct Case
    {
        juce::Array<int> sizes;
        int layers, inputs, outputs;
        juce::Array<int> layerSizes;
    };

    // A single size is used for all three layers, and no size at all gives three layers of one
    // node. A size of 0 is reported in two ways: as 0 outputs, but as 1 among the layer sizes.
    const Case cases[] = {
        { { 8, 13, 12 }, 3, 8, 12, { 8, 13, 12 } },
        { { 5 }, 3, 5, 5, { 5, 5, 5 } },
        { {}, 3, 1, 1, { 1, 1, 1 } },
        { { 2, 0 }, 2, 2, 0, { 2, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sizes.size()) + " sizes");
        NeuralNetworkSimpleInternal network (c.sizes, 0.25f, 0.01f);
        EXPECT_EQ (network.getNumLayers(), c.layers);
        EXPECT_EQ (network.getNumWeightLayers(), c.layers - 1);
        EXPECT_EQ (network.getNumInputs(), c.inputs);
        EXPECT_EQ (network.getNumOutputs(), c.outputs);
        EXPECT_TRUE (network.hasShape (c.inputs, c.outputs));

        juce::Array<int> sizes;
        network.getLayerSizes (sizes);
        EXPECT_EQ (sizes, c.layerSizes);
    }

    NeuralNetworkSimpleInternal five ({ 5 }, 0.25f, 0.01f);
    juce::Array<float> weights;
    float bias;
    // Weight layer 1 leads from the hidden to the output layer, so its last node, index 4, holds
    // one weight for each of the five hidden nodes.
    five.getNodeWeights (1, 4, weights, bias);
    EXPECT_EQ (weights.size(), 5);
}

TEST (NeuralNetwork, TrainingStepBackPropagatesThroughTheUpdatedOutputWeights)
{
    NeuralNetworkSimpleInternal network ({ 1, 1, 1 }, 0.25f, 0.01f);
    network.setNodeWeights (0, 0, { 0.0f }, 0.0f);
    network.setNodeWeights (1, 0, { 1.0f }, 0.0f);

    network.trainPattern ({ 2.0f }, { 1.0f });

    // The hidden node's weight and bias are 0, so it gives sigmoid (0) = 0.5 whatever the input.
    const float hidden = 0.5f;
    const float out = sigmoid (1.0f * hidden);
    const float error = 1.0f - out;
    const float outDelta = (out * (1.0f - out) + 0.01f) * error;
    const float outWeight = 1.0f + outDelta * 0.25f * hidden;
    // Uses outWeight, not the starting weight of 1. In numbers: out is about 0.6225, error 0.3775,
    // outDelta 0.0925 and outWeight 1.0116, which makes hiddenDelta about 0.0243; the old weight
    // would give about 0.0241.
    const float hiddenDelta = (hidden * (1.0f - hidden) + 0.01f) * (outDelta * outWeight);

    EXPECT_FLOAT_EQ (network.getErrors()[0], error);

    juce::Array<float> weights;
    float bias;
    network.getNodeWeights (1, 0, weights, bias);
    EXPECT_FLOAT_EQ (weights[0], outWeight);
    EXPECT_FLOAT_EQ (bias, outDelta * 0.25f);

    network.getNodeWeights (0, 0, weights, bias);
    EXPECT_FLOAT_EQ (weights[0], hiddenDelta * 0.25f * 2.0f);
    EXPECT_FLOAT_EQ (bias, hiddenDelta * 0.25f);
}

TEST (NeuralNetwork, LearnsASeparableMappingAndIgnoresAnEmptyPatternList)
{
    NeuralNetworkSimpleInternal network ({ 2, 3, 2 }, 0.25f, 0.01f);

    juce::OwnedArray<NeuralPatternBaseInternal> patterns;
    patterns.add (new NeuralPatternSimpleInternal ({ 0.1f, 0.9f }, { 1.0f, 0.0f }));
    patterns.add (new NeuralPatternSimpleInternal ({ 0.9f, 0.1f }, { 0.0f, 1.0f }));

    juce::Array<float> before;
    network.computeOutputs (before, { 0.1f, 0.9f });
    // Training with no patterns must return with the weights untouched, hence the exact comparison
    // of the outputs.
    network.train ({}, 1000);
    juce::Array<float> unchanged;
    network.computeOutputs (unchanged, { 0.1f, 0.9f });
    EXPECT_EQ (before, unchanged);

    network.train (patterns, 2000);

    juce::Array<float> outputs;
    network.computeOutputs (outputs, { 0.1f, 0.9f });
    // A sigmoid only approaches the targets 0 and 1, so the limits leave a margin.
    EXPECT_GT (outputs[0], 0.8f);
    EXPECT_LT (outputs[1], 0.2f);
    network.computeOutputs (outputs, { 0.9f, 0.1f });
    EXPECT_LT (outputs[0], 0.2f);
    EXPECT_GT (outputs[1], 0.8f);
}

TEST (NeuralNetworkTextModel, SmallNetworkIsWrittenLineByLine)
{
    NeuralNetworkSimpleInternal network ({ 2, 3, 1 }, 0.25f, 0.01f);

    for (int j = 0; j < 3; ++j)
        network.setNodeWeights (0, j, { 0.5f, -0.25f }, (float) j);

    network.setNodeWeights (1, 0, { 1.0f, 0.1f, -2.0f }, -0.5f);

    // createTempFile only picks an unused name and creates nothing, which is why the path can
    // become a folder.
    const auto folder = juce::File::createTempFile ("model");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("network.txt");
    ASSERT_TRUE (network.saveToFile (file.getFullPathName()));

    const auto lines = linesOf (file.loadFileAsString());
    // Two header lines, the layer count, three layer sizes, 3 × (1 + 2) lines for the hidden nodes
    // and 1 + 3 for the output node make 19.
    ASSERT_EQ (lines.size(), 19);
    EXPECT_EQ (lines[0], "NeuralNetworkSimple:v1");
    EXPECT_EQ (lines[1], "learnRate: 0.250000 actFuncOffset: 0.010000");
    EXPECT_EQ (lines[2], "Layers:   3");
    EXPECT_EQ (lines[3], "Layer    0:   2");
    EXPECT_EQ (lines[4], "Layer    1:   3");
    EXPECT_EQ (lines[5], "Layer    2:   1");
    EXPECT_EQ (lines[6], "   0    0   -1   0.0000000000000000");
    EXPECT_EQ (lines[7], "   0    0    0   0.5000000000000000");
    EXPECT_EQ (lines[8], "   0    0    1   -0.2500000000000000");
    EXPECT_EQ (lines[12], "   0    2   -1   2.0000000000000000");
    EXPECT_EQ (lines[15], "   1    0   -1   -0.5000000000000000");
    EXPECT_EQ (lines[17], "   1    0    1   0.1000000014901161"); // the float nearest 0.1
    EXPECT_EQ (lines[18], "   1    0    2   -2.0000000000000000");
    EXPECT_TRUE (file.loadFileAsString().endsWith ("\n"));

    // Saving again replaces the file.
    ASSERT_TRUE (network.saveToFile (file.getFullPathName()));
    EXPECT_EQ (linesOf (file.loadFileAsString()).size(), 19);
    folder.deleteRecursively();
}

TEST (NeuralNetworkTextModel, PerceptronOfTheGloveHas291Lines)
{
    NeuralNetworkSimpleInternal network ({ 8, 13, 12 }, 0.25f, 0.01f);
    // Each node takes a line for its bias and one for each weight: 6 + 13 × 9 + 12 × 14 = 6 + 117
    // + 168 = 291.
    EXPECT_EQ (linesOf (network.toText()).size(), 2 + 1 + 3 + 13 * 9 + 12 * 14);
    EXPECT_EQ (linesOf (network.toText()).size(), 291);
}

TEST (NeuralNetworkTextModel, UnwritablePathReportsFailure)
{
    NeuralNetworkSimpleInternal network ({ 2, 1 }, 0.25f, 0.01f);
    // Neither parent folder exists, and saving must report that instead of creating them.
    const auto missing = juce::File::createTempFile ("nowhere").getChildFile ("sub").getChildFile ("model.txt");
    EXPECT_FALSE (network.saveToFile (missing.getFullPathName()));
    EXPECT_FALSE (missing.exists());
}
