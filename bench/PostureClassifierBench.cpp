// Posture recognition with the glove's features: 8 flex values, 9 postures of
// 50 examples each. A frame is what the glove does per flex packet
// (setFeatures, then classifyCurrentFeatures); at 120 Hz a frame lasts 8.3 ms.

#include "devices/NeuralNetworkPatternClassifier.h"
#include "devices/PostureClassifier.h"
#include "devices/SVMPatternClassifier.h"
#include "support/SyntheticPostures.h"
#include "support/TestPostureOwner.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

namespace
{
constexpr int numPostures = 9;
constexpr int examplesPerPosture = 50;

enum Kind
{
    svm,
    neuralNetwork
};

std::unique_ptr<PatternClassifier> makePerceptron (int numFeatures)
{
    return std::make_unique<NeuralNetworkPatternClassifier> (numFeatures, PostureClassifier::numPostureClasses);
}

/** A glove's classifier holding 50 recorded examples of each of 9 postures. */
struct GloveSetup
{
    explicit GloveSetup (Kind kindToUse) : kind (kindToUse)
    {
        if (kind == svm)
            classifier = std::make_unique<PostureClassifier> (8, &owner);
        else
            classifier = std::make_unique<PostureClassifier> (8, &owner, makePerceptron);

        for (int round = 0; round < examplesPerPosture; ++round)
        {
            for (int p = 0; p < numPostures; ++p)
            {
                classifier->setFeatures (postures.example (p));
                classifier->addExampleOfPosture (p);
            }
        }
    }

    const char* label() const { return kind == svm ? "SVM" : "perceptron"; }

    Kind kind;
    SyntheticPostures postures { numPostures };
    TestPostureOwner owner;
    std::unique_ptr<PostureClassifier> classifier;
};

/** The longest frame and the frames over a millisecond, as benchmark counters. */
struct FrameTimes
{
    template <typename Frame>
    void time (Frame&& frame)
    {
        const auto start = juce::Time::getHighResolutionTicks();
        frame();
        const auto ticks = juce::Time::getHighResolutionTicks() - start;
        const auto microseconds = juce::Time::highResolutionTicksToSeconds (ticks) * 1.0e6;
        longest = std::max (longest, microseconds);
        overOneMillisecond += microseconds > 1000.0 ? 1 : 0;
    }

    void report (benchmark::State& state) const
    {
        state.counters["longest_us"] = longest;
        state.counters["frames_over_1ms"] = overOneMillisecond;
    }

    double longest = 0.0;
    int overOneMillisecond = 0;
};

void classifyFrame (benchmark::State& state)
{
    GloveSetup setup ((Kind) state.range (0));
    auto& classifier = setup.classifier;
    auto& postures = setup.postures;
    classifier->train();

    std::vector<juce::Array<float>> frames;

    for (int i = 0; i < 256; ++i)
        frames.push_back (postures.example (i % numPostures));

    size_t next = 0;
    FrameTimes times;

    for (auto _ : state)
    {
        times.time (
            [&]
            {
                classifier->setFeatures (frames[next]);
                benchmark::DoNotOptimize (classifier->classifyCurrentFeatures());
            });
        next = (next + 1) % frames.size();
    }

    times.report (state);
    state.SetLabel (setup.label());
}

void train (benchmark::State& state)
{
    GloveSetup setup ((Kind) state.range (0));
    auto& classifier = setup.classifier;

    for (auto _ : state)
        classifier->train();

    state.SetLabel (setup.label());
}

// Frames keep flowing while the message thread retrains: the longest frame
// and the frames over a millisecond show whether classification waits for a
// training run (on a busy machine, preemption adds a few of its own).
void classifyFrameWhileTraining (benchmark::State& state)
{
    GloveSetup setup ((Kind) state.range (0));
    auto& classifier = setup.classifier;
    auto& postures = setup.postures;
    classifier->train();

    const auto frame = postures.example (3);
    std::atomic<bool> stop { false };
    std::atomic<int> trainings { 0 };
    std::thread trainer (
        [&]
        {
            while (! stop.load())
            {
                classifier->train();
                ++trainings;
            }
        });

    FrameTimes times;

    for (auto _ : state)
    {
        times.time (
            [&]
            {
                classifier->setFeatures (frame);
                benchmark::DoNotOptimize (classifier->classifyCurrentFeatures());
            });
    }

    stop.store (true);
    trainer.join();

    times.report (state);
    state.counters["trainings"] = trainings.load();
    state.SetLabel (setup.label());
}
} // namespace

BENCHMARK (classifyFrameWhileTraining)->Arg (svm)->Arg (neuralNetwork)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
BENCHMARK (classifyFrame)->Arg (svm)->Arg (neuralNetwork)->Unit (benchmark::kMicrosecond);
BENCHMARK (train)->Arg (svm)->Arg (neuralNetwork)->Unit (benchmark::kMillisecond);
