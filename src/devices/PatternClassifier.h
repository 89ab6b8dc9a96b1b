#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** One recorded, labelled feature vector. */
struct TrainingExample
{
    juce::Array<float> features;
    int label = 0;

    /** False when recorded; set once a training has used the example. */
    bool trained = false;
};

/**
    A list of labelled training examples with a model learnt from them, which
    assigns a class to a new feature vector. Not locked: the owner serialises
    every call.

    The example list is kept in a little-endian binary training set: the
    version text of the writing application with its byte count, the example
    count, the feature count, then per example its features as 32-bit floats
    and its label.
*/
class PatternClassifier
{
public:
    PatternClassifier (int numInputs, int numClasses);
    virtual ~PatternClassifier() = default;

    /** Back to the freshly built, untrained configuration. */
    virtual void reset() = 0;

    /** Learns a model from every example. */
    virtual void train() = 0;

    virtual void clearModel() = 0;

    /** The class of a feature vector, or -1 when there is no model or no class is sure enough. */
    virtual int classify (const juce::Array<float>& features) = 0;

    /**
        A classifier of the same kind and settings holding copies of the
        examples and no model, so that a training can run on it while this one
        keeps classifying.
    */
    virtual std::unique_ptr<PatternClassifier> createUntrainedCopy() const = 0;

    /** Takes over the model of a classifier made by createUntrainedCopy; this one's model goes to the other. */
    virtual void swapModelWith (PatternClassifier& other) = 0;

    //==============================================================================
    void addExample (const juce::Array<float>& features, int label);
    void removeExamplesWithLabel (int label);
    void removeLastExample();
    void clearExamples();

    int getNumExamples() const noexcept { return examples.size(); }
    int getNumInputs() const noexcept { return numInputs; }
    int getNumClasses() const noexcept { return numClasses; }
    int getNumUntrainedExamples() const;
    int getNumExamplesWithLabel (int label) const;
    const TrainingExample* getExample (int index) const noexcept { return examples[index]; }

    void markAllExamplesTrained();
    void trainAndMarkExamples();

    /** Replaces the block's contents by the training set of every example. */
    void writeTrainingSet (juce::MemoryBlock& block) const;

    /**
        Replaces every example by those in the block, all untrained. A block
        that is cut short, whose counts do not fit its size, that was made for
        another feature count or that holds a value that is not a number is
        refused with a sentence saying why, and the examples stay as they were.
    */
    juce::Result readTrainingSet (const juce::MemoryBlock& block);

    /** Whether readTrainingSet would take the block, for a classifier of numInputs features. */
    static juce::Result checkTrainingSet (const juce::MemoryBlock& block, int numInputs);

    /** The version text that training sets are stamped with. */
    static juce::String getVersionText();

protected:
    void copyExamplesInto (PatternClassifier& other) const;

    int numInputs;
    int numClasses;
    juce::OwnedArray<TrainingExample> examples;

private:
    JUCE_DECLARE_NON_COPYABLE (PatternClassifier)
};
