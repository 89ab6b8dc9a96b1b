/*
 * Checks two pattern classifiers, an SVM and a neural network, that learn labelled float vectors
 * and answer with a label, or with -1 when they have none to give. The first tests cover the
 * example list and the binary training set, which one classifier writes and another reads back or
 * refuses. Later ones compare the SVM with libsvm itself, put both kinds through the same
 * parametrised tests and set the network's output weights by hand. Examples and model are separate
 * state: adding examples leaves the model alone, train() builds it from the list, and
 * swapModelWith() moves it without the examples.
 */
#include "devices/NeuralNetworkPatternClassifier.h"
#include "devices/SVMPatternClassifier.h"
#include "support/AllocationCounter.h"
#include "support/SyntheticPostures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
juce::Array<int> labelsOf (const PatternClassifier& classifier)
{
    juce::Array<int> labels;

    for (int i = 0; i < classifier.getNumExamples(); ++i)
        labels.add (classifier.getExample (i)->label);

    return labels;
}

// Returns eight values rising in steps of 0.125, so 0.5 gives 0.5, 0.625 and so on up to 1.375.
// Floats hold these values exactly, which lets the round-trip test compare features with plain
// equality.
juce::Array<float> gloveFeatures (float first)
{
    juce::Array<float> features;

    for (int i = 0; i < 8; ++i)
        features.add (first + 0.125f * (float) i);

    return features;
}

// Builds the block the format tests share. Its header takes 4 + 5 + 4 + 4 = 17 bytes (version
// length, version text, example count, feature count) and a record 8 * 4 + 4 = 36, so three
// records end at 17 + 108 = 125. The offsets in the tests below rest on these sizes.
juce::MemoryBlock threeGloveExamples()
{
    SVMPatternClassifier classifier (8, 12);
    classifier.addExample (gloveFeatures (0.0f), 0);
    classifier.addExample (gloveFeatures (0.5f), 4);
    classifier.addExample (gloveFeatures (-1.0f), 11);
    juce::MemoryBlock block;
    classifier.writeTrainingSet (block);
    return block;
}

// Overwrites four bytes in place and leaves the size alone, so a test can change one field of an
// otherwise valid block. The swap keeps the field little-endian on a big-endian host too.
void putInt (juce::MemoryBlock& block, size_t offset, juce::int32 value)
{
    const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) value);
    block.copyFrom (&littleEndian, (int) offset, 4);
}

std::unique_ptr<PatternClassifier> makeClassifier (bool svm, int numInputs, int numClasses)
{
    if (svm)
        return std::make_unique<SVMPatternClassifier> (numInputs, numClasses);

    return std::make_unique<NeuralNetworkPatternClassifier> (numInputs, numClasses);
}
} // namespace

TEST (PatternClassifierExamples, ListOperationsKeepTheOrderOfTheRest)
{
    SVMPatternClassifier classifier (2, 12);

    for (int label : { 1, 3, 2, 3 })
        classifier.addExample ({ (float) label, 0.0f }, label);

    EXPECT_EQ (classifier.getNumExamplesWithLabel (3), 2);
    classifier.removeExamplesWithLabel (3);
    EXPECT_EQ (labelsOf (classifier), juce::Array<int> ({ 1, 2 }));

    classifier.removeLastExample();
    EXPECT_EQ (labelsOf (classifier), juce::Array<int> ({ 1 }));
    classifier.removeLastExample();
    // The list is already empty here: removing the last example of none must do nothing.
    classifier.removeLastExample();
    EXPECT_EQ (classifier.getNumExamples(), 0);

    classifier.addExample ({ 0.0f, 0.0f }, 0);
    classifier.addExample ({ 1.0f, 1.0f }, 1);
    classifier.trainAndMarkExamples();
    EXPECT_EQ (classifier.getNumUntrainedExamples(), 0);
    // The two examples marked above stay marked, so the count becomes 1 and not 3.
    classifier.addExample ({ 1.0f, 0.0f }, 1);
    EXPECT_EQ (classifier.getNumUntrainedExamples(), 1);
    classifier.clearExamples();
    EXPECT_EQ (classifier.getNumExamples(), 0);
}

TEST (TrainingSetFormat, ThreeGloveExamplesMake125BytesThatRoundTrip)
{
    const auto block = threeGloveExamples();
    ASSERT_EQ (block.getSize(), 125u);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::MemoryBlock (bytes, 4), juce::MemoryBlock ("\x05\0\0\0", 4));
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes + 4, 5), "2.0.5");
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 9), 3);
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 13), 8);

    // Second example: features from offset 17 + 36, label after them.
    float second;
    // The second record starts at 17 + 36 = 53 and its second feature four bytes later: 0.5 +
    // 0.125 = 0.625. The bits go through an integer and memcpy because the float is little-endian
    // in the block and may be unaligned.
    const auto bits = juce::ByteOrder::littleEndianInt (bytes + 17 + 36 + 4);
    std::memcpy (&second, &bits, 4);
    EXPECT_FLOAT_EQ (second, 0.625f);
    EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (bytes + 17 + 36 + 32), 4);

    SVMPatternClassifier reader (8, 12);
    // This example must be gone after the read, which replaces the list instead of appending to
    // it.
    reader.addExample (gloveFeatures (9.0f), 9);
    ASSERT_TRUE (reader.readTrainingSet (block).wasOk());
    EXPECT_EQ (labelsOf (reader), juce::Array<int> ({ 0, 4, 11 }));
    // The block carries no trained marks, so examples that were just read count as new.
    EXPECT_EQ (reader.getNumUntrainedExamples(), 3);
    EXPECT_EQ (reader.getExample (2)->features, gloveFeatures (-1.0f));

    juce::MemoryBlock again;
    reader.writeTrainingSet (again);
    EXPECT_EQ (again, block);
}

TEST (TrainingSetFormat, DamagedBlocksAreRefusedAndTheExamplesKept)
{
    const auto good = threeGloveExamples();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Works on a copy of the good block, so a case has just one damaged field and its refusal can
    // be put down to that field.
    auto withInt = [&] (size_t offset, juce::int32 value)
    {
        auto b = good;
        putInt (b, offset, value);
        return b;
    };
    auto withNaN = [&]
    {
        // Offset 17 + 36 + 8 is the third feature of the second record. Sizes and counts stay
        // valid, so the refusal has to come from looking at the value itself.
        auto b = good;
        b.copyFrom (&nan, 17 + 36 + 8, 4);
        return b;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };

    // The cases with altered counts keep all 125 bytes. Four examples would need 17 + 4 * 36 = 161
    // bytes, and 0x7fffffff records of 36 bytes overflow a 32-bit size, so the count has to be
    // checked without such a product. Sixteen features disagree with the reader's eight.
    const Case cases[] = {
        { "empty", {} },
        { "shorter than a length", { "\x05\0", 2 } },
        { "cut inside the second record", { good.getData(), 17 + 36 + 12 } },
        { "cut inside the last label", { good.getData(), good.getSize() - 1 } },
        { "negative version length", withInt (0, -5) },
        { "version length past the end", withInt (0, 1 << 30) },
        { "negative example count", withInt (9, -1) },
        { "huge example count", withInt (9, 0x7fffffff) },
        { "one example too many", withInt (9, 4) },
        { "another feature count", withInt (13, 16) },
        { "a feature that is not a number", withNaN() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SVMPatternClassifier classifier (8, 12);
        classifier.addExample (gloveFeatures (0.25f), 7);
        // Marked without training, so that a failed read which touched the list or its marks would
        // show up in the untrained count below.
        classifier.markAllExamplesTrained();

        const auto result = classifier.readTrainingSet (c.block);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().startsWith ("The posture training data"));
        EXPECT_EQ (labelsOf (classifier), juce::Array<int> ({ 7 }));
        EXPECT_EQ (classifier.getNumUntrainedExamples(), 0);
    }
}

TEST (TrainingSetFormat, EmptySetAndTrailingBytesAreRead)
{
    SVMPatternClassifier empty (8, 12);
    juce::MemoryBlock block;
    empty.writeTrainingSet (block);
    // An empty set is the 17-byte header alone, with an example count of 0.
    EXPECT_EQ (block.getSize(), 17u);

    SVMPatternClassifier reader (8, 12);
    reader.addExample (gloveFeatures (0.0f), 1);
    // Reading a valid empty set succeeds and removes the example the reader had, unlike the empty
    // block in the test above, which is refused.
    ASSERT_TRUE (reader.readTrainingSet (block).wasOk());
    EXPECT_EQ (reader.getNumExamples(), 0);

    auto longer = threeGloveExamples();
    longer.append ("xyz", 3);
    ASSERT_TRUE (reader.readTrainingSet (longer).wasOk());
    EXPECT_EQ (labelsOf (reader), juce::Array<int> ({ 0, 4, 11 }));
}

TEST (SVMPatternClassifier, WithoutModelEveryVectorIsMinusOne)
{
    SVMPatternClassifier classifier (8, 12);
    EXPECT_EQ (classifier.classify (gloveFeatures (0.0f)), -1);
    EXPECT_EQ (classifier.classify ({}), -1);

    classifier.addExample (gloveFeatures (0.0f), 3);
    EXPECT_EQ (classifier.classify (gloveFeatures (0.0f)), -1);
}

TEST (SVMPatternClassifier, ReadsFeaturesByPositionAndForgetsItsModel)
{
    SVMPatternClassifier classifier (8, 12);
    const juce::Array<float> rising { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
    juce::Array<float> falling (rising);
    // Both vectors hold the same eight values, so they differ in order alone. A classifier that
    // lost track of feature positions could not tell them apart.
    std::reverse (falling.begin(), falling.end());

    classifier.addExample (falling, 0);
    classifier.addExample (rising, 1);
    classifier.train();
    EXPECT_EQ (classifier.classify (rising), 1);
    EXPECT_EQ (classifier.classify (falling), 0);

    // Adding examples does not touch the model; clearing it does.
    classifier.addExample (rising, 5);
    EXPECT_EQ (classifier.classify (rising), 1);
    classifier.clearModel();
    EXPECT_EQ (classifier.classify (rising), -1);
}

TEST (SVMPatternClassifier, OneTrainedPostureIsGivenToEveryVector)
{
    SVMPatternClassifier classifier (8, 12);
    classifier.addExample (gloveFeatures (0.0f), 6);
    classifier.train();
    EXPECT_EQ (classifier.classify (gloveFeatures (0.0f)), 6);
    EXPECT_EQ (classifier.classify (gloveFeatures (-3.0f)), 6);
    EXPECT_EQ (classifier.classify ({ 1.0f }), 6); // another length: the missing features count as absent
}

// reset() puts the kernel parameters back but drops neither the model nor the examples;
// clearModel() and clearExamples() do that.
TEST (SVMPatternClassifier, ResetRestoresTheKernelSettingsOnly)
{
    SVMPatternClassifier classifier (8, 12);
    classifier.addExample (gloveFeatures (0.0f), 6);
    classifier.train();
    classifier.reset();

    const auto& p = classifier.getParameters();
    EXPECT_EQ (p.svm_type, C_SVC);
    EXPECT_EQ (p.kernel_type, RBF);
    EXPECT_DOUBLE_EQ (p.gamma, 7.0);
    EXPECT_DOUBLE_EQ (p.C, 100.0);
    EXPECT_EQ (p.probability, 0);
    EXPECT_TRUE (classifier.hasModel());
    EXPECT_EQ (classifier.getNumExamples(), 1);
}

// The classifier predicts without libsvm's prediction, which allocates on
// every call: it must give the label libsvm gives, near the training examples
// and far from them.
TEST (SVMPatternClassifier, GivesTheLabelsLibsvmGivesAndAllocatesNothing)
{
    SyntheticPostures postures (9);
    SVMPatternClassifier classifier (8, 12);
    std::vector<juce::Array<float>> examples;
    std::vector<double> labels;

    // The reference gets the same examples in the same order as the classifier, since both models
    // are meant to be trained from identical input.
    for (int round = 0; round < 6; ++round)
        for (int p = 0; p < 9; ++p)
        {
            examples.push_back (postures.example (p));
            labels.push_back (p);
            classifier.addExample (examples.back(), p);
        }

    classifier.train();

    std::vector<std::vector<svm_node>> rows;
    std::vector<svm_node*> rowPointers;

    for (auto& e : examples)
    {
        auto& row = rows.emplace_back();

        // A libsvm row is a list of index and value pairs ended by index -1. Indices start at 0
        // here, matching the position in the feature array.
        for (int i = 0; i < e.size(); ++i)
            row.push_back ({ i, (double) e[i] });

        row.push_back ({ -1, 0.0 });
    }

    // Pointers are taken once the rows are complete, because push_back can move a row's nodes
    // while it grows.
    for (auto& row : rows)
        rowPointers.push_back (row.data());

    const svm_problem problem { (int) rows.size(), labels.data(), rowPointers.data() };
    // A libsvm model keeps pointers into the rows it was trained on, so rows must stay alive and
    // unchanged until the reference is destroyed at the end.
    auto* reference = svm_train (&problem, &classifier.getParameters());

    juce::Random random (19);

    for (int i = 0; i < 300; ++i)
    {
        // Examples of the postures, and vectors anywhere in and beyond their range.
        auto features = i % 2 == 0 ? postures.example (i % 9) : juce::Array<float>();

        // Fills an empty vector with eight values from -2 up to but not including 2, and leaves a
        // vector that already has eight as it is.
        for (int f = 0; features.size() < 8; ++f)
            features.add (random.nextFloat() * 4.0f - 2.0f);

        std::vector<svm_node> query;

        for (int f = 0; f < features.size(); ++f)
            query.push_back ({ f, (double) features[f] });

        query.push_back ({ -1, 0.0 });
        const auto expected = (int) svm_predict (reference, query.data());

        int label = 0;
        size_t numAllocations = 0;

        {
            // The counter's scope holds the classify() call alone. Building the query and the
            // expectations allocate too and would spoil the count.
            const testing_support::ScopedAllocationCounter allocations;
            label = classifier.classify (features);
            numAllocations = allocations.getNumAllocations();
        }

        EXPECT_EQ (label, expected) << i;
        EXPECT_EQ (numAllocations, 0u) << i;
    }

    svm_free_and_destroy_model (&reference);
}

// The parameter picks the kind for makeClassifier(): true for the SVM, false for the neural
// network.
class BothClassifiers : public ::testing::TestWithParam<bool>
{
};

TEST_P (BothClassifiers, RecogniseHeldOutExamplesOfNinePostures)
{
    SyntheticPostures postures (9);
    auto classifier = makeClassifier (GetParam(), 8, 12);

    for (int round = 0; round < 20; ++round)
        for (int p = 0; p < 9; ++p)
            classifier->addExample (postures.example (p), p);

    classifier->trainAndMarkExamples();

    int correct = 0, total = 0;

    for (int round = 0; round < 10; ++round)
    {
        for (int p = 0; p < 9; ++p)
        {
            correct += classifier->classify (postures.example (p)) == p ? 1 : 0;
            ++total;
        }
    }

    // Ten rounds of nine postures make 90 frames, and 90 * 95 / 100 is 85 in integer arithmetic,
    // so up to five misses pass.
    EXPECT_GE (correct, total * 95 / 100) << correct << " of " << total;
}

TEST_P (BothClassifiers, UntrainedCopyTrainsApartAndHandsOverItsModel)
{
    SyntheticPostures postures (3);
    auto classifier = makeClassifier (GetParam(), 8, 12);

    for (int p = 0; p < 3; ++p)
        for (int round = 0; round < 5; ++round)
            classifier->addExample (postures.example (p), p);

    auto copy = classifier->createUntrainedCopy();
    ASSERT_EQ (copy->getNumExamples(), 15);
    // Cleared before the copy trains, which shows that the copy owns its 15 examples. The swap
    // later hands over the model and leaves this list empty.
    classifier->clearExamples();
    copy->train();
    EXPECT_EQ (classifier->classify (postures.centre (2)), -1);

    classifier->swapModelWith (*copy);
    EXPECT_EQ (classifier->classify (postures.centre (2)), 2);
    EXPECT_EQ (copy->classify (postures.centre (2)), -1);
    EXPECT_EQ (classifier->getNumExamples(), 0);
}

INSTANTIATE_TEST_SUITE_P (Kinds, BothClassifiers, ::testing::Values (true, false),
                          [] (const auto& info) { return info.param ? "SVM" : "NeuralNetwork"; });

TEST (NeuralNetworkPatternClassifier, GivesTheGreatestOutputOnlyAboveTheThreshold)
{
    NeuralNetworkPatternClassifier classifier (2, 3);
    EXPECT_EQ (classifier.classify ({ 0.0f, 0.0f }), -1);
    EXPECT_EQ (classifier.getNetwork().getLayerSize (0), 4); // max (2, 3) + 1

    classifier.train(); // no examples: trained all the same
    ASSERT_TRUE (classifier.isModelTrained());

    auto setOutputs = [&] (std::initializer_list<float> outputs)
    {
        auto& network = classifier.getNetwork();
        int j = 0;

        // With zero weights a node's output depends on its bias alone. log (o / (1 - o)) is the
        // inverse of the sigmoid: 0.9 gives log 9, about 2.197, which the sigmoid turns back into
        // 0.9. The outputs must lie strictly between 0 and 1.
        for (auto o : outputs)
            network.setNodeWeights (1, j++, { 0.0f, 0.0f, 0.0f, 0.0f }, std::log (o / (1.0f - o)));
    };

    // The greatest output, 0.35, does not reach the default threshold, so there is no label
    // although one node leads.
    setOutputs ({ 0.2f, 0.35f, 0.1f });
    EXPECT_EQ (classifier.classify ({ 0.3f, 0.7f }), -1);

    // Nodes 1 and 2 tie at 0.9, and the lower index wins.
    setOutputs ({ 0.2f, 0.9f, 0.9f });
    EXPECT_EQ (classifier.classify ({ 0.3f, 0.7f }), 1);

    // The threshold applies at classification: raising it above 0.9 withdraws the answer without
    // any new training.
    classifier.setOutputThreshold (0.95f);
    EXPECT_EQ (classifier.classify ({ 0.3f, 0.7f }), -1);

    classifier.clearModel();
    EXPECT_FALSE (classifier.isModelTrained());
    EXPECT_EQ (classifier.classify ({ 0.3f, 0.7f }), -1);
}
