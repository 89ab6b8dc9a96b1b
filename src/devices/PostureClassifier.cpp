/*
 * Turns the latest sensor features into a steadied posture index, and records, trains on, saves
 * and loads the examples behind it. Two classifiers are in play: one under the mutex holds the
 * examples, while the published live model only classifies. train copies the first, learns without
 * the lock and publishes the result, so classification never waits for a training run. Callbacks
 * and the owner are called with the mutex released, because they may call back into methods that
 * take it.
 */
#include "devices/PostureClassifier.h"

#include "devices/SVMPatternClassifier.h"

#include <iostream>

namespace
{
std::unique_ptr<PatternClassifier> createPatternClassifier (int numFeatures)
{
    return std::make_unique<SVMPatternClassifier> (numFeatures, PostureClassifier::numPostureClasses);
}

// The two failures are kept apart because loading reacts differently: notEncoded drops the live
// model, lengthMismatch leaves it in use.
enum class Decoding
{
    decoded,
    notEncoded,
    lengthMismatch
};

// The framework's decoder trusts the byte count in front of the text and
// sizes the block by it; a crafted count would ask for gigabytes. The count
// is checked against what the characters after the full stop can hold first.
Decoding decodeBlock (const juce::String& text, juce::MemoryBlock& block)
{
    const int dot = text.indexOfChar ('.');

    if (dot < 0)
        return Decoding::notEncoded;

    const auto countText = text.substring (0, dot);

    // At most 10 digits, so that the multiplication by 8 below stays well within 64 bits.
    if (countText.isEmpty() || countText.length() > 10 || ! countText.containsOnly ("0123456789"))
        return Decoding::lengthMismatch;

    juce::int64 numCharacters = 0;

    for (auto p = text.getCharPointer() + dot + 1; ! p.isEmpty(); ++p)
        if (juce::isPositiveAndBelow ((int) *p - 43, 80)) // the characters the decoder takes
            ++numCharacters;

    // A character carries 6 bits. "3.ABCD" needs 24 bits and has 24, so it passes; "4.ABCD" needs
    // 32 and is refused.
    if (countText.getLargeIntValue() * 8 > numCharacters * 6)
        return Decoding::lengthMismatch;

    return block.fromBase64Encoding (text) ? Decoding::decoded : Decoding::notEncoded;
}

const char* const notEncodedMessage = "The posture training data could not be read: it is not in the expected form.";
const char* const lengthMismatchMessage =
    "The posture training data is damaged: its stated length does not match its contents.";

juce::Result refuse (const juce::String& message)
{
    std::cerr << "Korvel: " << message << "\n";
    return juce::Result::fail (message);
}
} // namespace

PostureClassifier::PostureClassifier (int numFeaturesToUse, PostureClassifierOwner* ownerToUse)
    : PostureClassifier (numFeaturesToUse, ownerToUse, createPatternClassifier)
{
}

PostureClassifier::PostureClassifier (int numFeaturesToUse, PostureClassifierOwner* ownerToUse,
                                      PatternClassifierFactory factoryToUse)
    : features (std::make_unique<std::atomic<float>[]> ((size_t) juce::jmax (0, numFeaturesToUse))),
      numFeatures (juce::jmax (0, numFeaturesToUse)),
      factory (std::move (factoryToUse)),
      classifier (factory (numFeatures)),
      owner (ownerToUse)
{
    for (int i = 0; i < numFeatures; ++i)
        features[(size_t) i].store (0.0f);

    // Sized once here; classifyCurrentFeatures writes into it unchecked.
    frame.insertMultiple (0, 0.0f, numFeatures);
}

PostureClassifier::~PostureClassifier() = default;

void PostureClassifier::call (const std::function<void()>& callback)
{
    // Calling an empty std::function would throw, so a callback that was not set is skipped.
    if (callback)
        callback();
}

//==============================================================================
void PostureClassifier::setFeatures (const juce::Array<float>& values) noexcept
{
    // The features are atomics and one thread both sets and classifies them,
    // so the frame needs no lock.
    for (int i = 0; i < numFeatures; ++i)
        features[(size_t) i].store (i < values.size() ? values.getUnchecked (i) : 0.0f, std::memory_order_relaxed);
}

int PostureClassifier::classifyCurrentFeatures()
{
    // Stays so when no model is live. That result enters the history too, so a cleared model ends
    // the current posture on the next frame.
    int raw = noPosture;

    {
        // The inner scope gives up the reader as soon as the frame is classified.
        const LiveModel::Reader model (liveModel);

        if (*model != nullptr)
        {
            for (int i = 0; i < numFeatures; ++i)
                frame.setUnchecked (i, features[(size_t) i].load (std::memory_order_relaxed));

            raw = (*model)->classify (frame);
        }
    }

    history[historyIndex] = raw;
    historyIndex = (historyIndex + 1) % 2;

    int counts[numPostureClasses] {};

    for (auto result : history)
        if (juce::isPositiveAndBelow (result, numPostureClasses))
            ++counts[result];

    int best = 0;

    for (int i = 1; i < numPostureClasses; ++i)
        if (counts[i] > counts[best])
            best = i;

    // With two results in the history the share is 0, 0.5 or 1, so only two equal results in a row
    // pass 0.8. Raw results 0, 0, 1, 1 give 0 at the second, noPosture at the third and 1 at the
    // fourth.
    const int candidate = (float) counts[best] / 2.0f >= 0.8f ? best : noPosture;

    // A posture is reported once, when it changes. A set lastPostureForgotten makes the same
    // posture count as new one time; the cheap load comes first, so that ordinary frames avoid the
    // exchange.
    if (candidate == lastPosture.load() &&
        ! (lastPostureForgotten.load (std::memory_order_relaxed) && lastPostureForgotten.exchange (false)))
        return unchanged;

    lastPosture.store (candidate);
    return candidate;
}

//==============================================================================
void PostureClassifier::addExampleOfPosture (int postureIndex)
{
    juce::Array<float> example;
    example.resize (numFeatures);

    for (int i = 0; i < numFeatures; ++i)
        example.setUnchecked (i, features[(size_t) i].load());

    {
        const std::lock_guard<std::mutex> guard (lock);
        classifier->addExample (example, postureIndex);
    }

    call (onExampleAdded);
}

void PostureClassifier::removeExamplesOfPosture (int postureIndex)
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        classifier->removeExamplesWithLabel (postureIndex);
    }

    // Learns again from what is left; with no examples left, train clears the model instead.
    train();
}

void PostureClassifier::removeLastExample()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        classifier->removeLastExample();
    }

    call (onLastExampleRemoved);

    int remaining;

    {
        // Locked and counted anew, since the callback ran without the lock and may have changed
        // the list.
        const std::lock_guard<std::mutex> guard (lock);
        remaining = classifier->getNumExamples();
    }

    if (remaining != 0)
        clearTrainedModel();
}

void PostureClassifier::clearAllExamples()
{
    {
        const std::lock_guard<std::mutex> guard (lock);
        // Only the list is emptied here: the live model is a separate object and goes on
        // classifying.
        classifier->clearExamples();
    }

    call (onExamplesCleared);
}

//==============================================================================
void PostureClassifier::train()
{
    std::unique_ptr<PatternClassifier> training;
    int trainedFor = 0;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (classifier->getNumExamples() > 0)
        {
            training = classifier->createUntrainedCopy();
            // Marked as the copy is taken, not when training ends, so examples added during the
            // run still count as new.
            classifier->markAllExamplesTrained();
            trainedFor = classifierGeneration;
        }
    }

    if (training == nullptr)
    {
        clearTrainedModel();
        return;
    }

    // The panel learns that the model is being replaced; frames keep the one in use until then.
    trained.store (false);
    call (onModelCleared);

    // Runs without the lock on a private copy, so examples can be added or counted meanwhile.
    training->train();
    training->clearExamples(); // the classifier keeps them: the live model needs only what it learnt

    {
        const std::lock_guard<std::mutex> guard (lock);

        // A reset during the run has replaced the classifier and its examples:
        // this model belongs to neither.
        if (classifierGeneration != trainedFor)
            return;

        // Published under the same lock as the generation check; otherwise a reset could slip in
        // between and be overwritten by the old model. A run begun at generation 4 is dropped once
        // a reset has made it 5.
        liveModel.publish (std::move (training));
    }

    trained.store (true);

    if (owner != nullptr)
        owner->storeTrainingSet (*this, getTrainingSetAsBase64());

    call (onTrained);
}

void PostureClassifier::clearTrainedModel()
{
    // Model and flag change before the callback, which therefore sees the cleared state.
    liveModel.publish (nullptr);
    trained.store (false);
    call (onModelCleared);
}

void PostureClassifier::resetClassifier()
{
    // Built before locking. After the swap it holds the old classifier, which is destroyed on
    // return, once the lock is released.
    auto fresh = factory (numFeatures);

    {
        const std::lock_guard<std::mutex> guard (lock);
        std::swap (classifier, fresh);
        ++classifierGeneration;
        liveModel.publish (nullptr);
    }
}

//==============================================================================
juce::String PostureClassifier::getTrainingSetAsBase64()
{
    juce::MemoryBlock block;

    {
        const std::lock_guard<std::mutex> guard (lock);
        classifier->writeTrainingSet (block);
    }

    return block.toBase64Encoding();
}

juce::Result PostureClassifier::loadTrainingSetFromBase64 (const juce::String& text)
{
    // Empty text means nothing was stored: it succeeds and leaves examples and model alone.
    if (text.isEmpty())
        return juce::Result::ok();

    juce::MemoryBlock block;
    const auto decoding = decodeBlock (text, block);

    if (decoding == Decoding::notEncoded)
    {
        clearTrainedModel();
        return refuse (notEncodedMessage);
    }

    if (decoding == Decoding::lengthMismatch)
        return refuse (lengthMismatchMessage);

    if (const auto check = PatternClassifier::checkTrainingSet (block, numFeatures); check.failed())
        return refuse (check.getErrorMessage());

    // Frames go on with the model in use until the one learnt from the new set replaces it.
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The block has just passed the same check for numFeatures, so the result is not examined.
        classifier->readTrainingSet (block);
    }

    // Also passes the set to the owner again, if it has examples; a valid set without examples
    // clears the model.
    train();
    return juce::Result::ok();
}

juce::Result PostureClassifier::checkTrainingSetText (const juce::String& text) const
{
    if (text.isEmpty())
        return juce::Result::ok();

    // Applies the same tests as loading, but writes nothing to the error stream and changes
    // neither examples nor model.
    juce::MemoryBlock block;
    const auto decoding = decodeBlock (text, block);

    if (decoding == Decoding::notEncoded)
        return juce::Result::fail (notEncodedMessage);

    if (decoding == Decoding::lengthMismatch)
        return juce::Result::fail (lengthMismatchMessage);

    return PatternClassifier::checkTrainingSet (block, numFeatures);
}

//==============================================================================
int PostureClassifier::getNumNewExamples()
{
    const std::lock_guard<std::mutex> guard (lock);
    return classifier->getNumUntrainedExamples();
}

int PostureClassifier::getNumExamplesOfPosture (int postureIndex)
{
    const std::lock_guard<std::mutex> guard (lock);
    return classifier->getNumExamplesWithLabel (postureIndex);
}
