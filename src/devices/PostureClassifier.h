#pragma once

#include "core/PublishedSnapshot.h"
#include "devices/PatternClassifier.h"
#include "devices/PostureClassifierOwner.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/**
    A device's posture recogniser: keeps the latest feature vector, the
    recorded examples and a trained support-vector classifier, and turns each
    sensor frame into a posture index that changes only when two frames in a
    row agree.

    Frames arrive on the owner's sensor thread (setFeatures, then
    classifyCurrentFeatures); recording, training, loading and saving run on
    the message thread. A frame takes no lock: it classifies with the model
    last published. Training runs on a copy of the examples and publishes the
    model it learnt, so frames go on with the model they had until the new
    one is in place. The lock guards the examples against other threads that
    record or train.
*/
class PostureClassifier
{
public:
    static constexpr int numPostureClasses = 12;

    /** Results of classifyCurrentFeatures besides a posture index. */
    static constexpr int noPosture = -1;
    static constexpr int unchanged = -2;

    /** Makes the pattern classifier for a feature count; by default a support-vector classifier of 12 classes. */
    using PatternClassifierFactory = std::function<std::unique_ptr<PatternClassifier> (int numFeatures)>;

    PostureClassifier (int numFeatures, PostureClassifierOwner* owner);

    /** With another kind of pattern classifier, for tests and measurements. */
    PostureClassifier (int numFeatures, PostureClassifierOwner* owner, PatternClassifierFactory factory);
    ~PostureClassifier();

    std::function<void()> onTrained;
    std::function<void()> onModelCleared;
    std::function<void()> onExamplesCleared;
    std::function<void()> onLastExampleRemoved;
    std::function<void()> onExampleAdded;

    //==============================================================================
    /** The latest frame; missing values count as 0, extra ones are ignored. Sensor thread; no lock, no allocation. */
    void setFeatures (const juce::Array<float>& values) noexcept;

    /** A posture index, noPosture, or unchanged when the result is the one reported last. Sensor thread. */
    int classifyCurrentFeatures();

    //==============================================================================
    void addExampleOfPosture (int postureIndex);
    void removeExamplesOfPosture (int postureIndex);
    void removeLastExample();
    void clearAllExamples();

    /** Trains on every example and stores the training set through the owner; with no example it only clears. */
    void train();
    void clearTrainedModel();

    /** A new, untrained pattern classifier replaces the current one and its examples. */
    void resetClassifier();

    juce::String getTrainingSetAsBase64();

    /**
        Replaces the examples by the training set in its text form and trains.
        Empty text changes nothing. Text that is not in the block encoding
        clears the model and keeps the examples; a damaged block is refused and
        the classifier keeps its examples and model. A failure carries a
        sentence for the performer.
    */
    juce::Result loadTrainingSetFromBase64 (const juce::String& text);

    /** Whether loadTrainingSetFromBase64 would take the text, with its sentence when not; changes nothing. */
    juce::Result checkTrainingSetText (const juce::String& text) const;

    int getNumNewExamples();
    int getNumExamplesOfPosture (int postureIndex);
    int getLastPosture() const noexcept { return lastPosture.load(); }

    /** The next classification is reported even when it is the posture reported last. Any thread. */
    void forgetLastPosture() noexcept { lastPostureForgotten.store (true, std::memory_order_relaxed); }
    bool isTrained() const noexcept { return trained.load(); }
    int getNumFeatures() const noexcept { return numFeatures; }
    PostureClassifierOwner* getOwner() const noexcept { return owner; }

private:
    static void call (const std::function<void()>& callback);

    /** The trained model frames are classified with; only the sensor thread calls it. */
    using LiveModel = PublishedSnapshot<std::shared_ptr<PatternClassifier>>;

    std::mutex lock;
    LiveModel liveModel;
    std::atomic<bool> trained { false };
    std::unique_ptr<std::atomic<float>[]> features;
    const int numFeatures;
    PatternClassifierFactory factory;
    std::unique_ptr<PatternClassifier> classifier; // the examples; guarded by lock
    int classifierGeneration = 0;                  // counts resets; guarded by lock
    std::atomic<int> lastPosture { noPosture };
    std::atomic<bool> lastPostureForgotten { false };
    int history[2] { noPosture, noPosture };
    int historyIndex = 0;
    PostureClassifierOwner* owner;

    // The frame handed to the model; sensor thread.
    juce::Array<float> frame;

    JUCE_DECLARE_NON_COPYABLE (PostureClassifier)
};
