#pragma once

#include <juce_data_structures/juce_data_structures.h>

class PostureClassifier;

/** Implemented by every device that owns a posture classifier: where its training set and posture names live. */
class PostureClassifierOwner
{
public:
    static constexpr int maxNamedPostures = 9;

    virtual ~PostureClassifierOwner() = default;

    /** The owning device's DEVICE tree. */
    virtual juce::ValueTree& getDeviceTree() = 0;

    /** Keeps the text form of the classifier's training set in the device tree, outside the undo history. */
    virtual void storeTrainingSet (PostureClassifier& classifier, const juce::String& text);

    /** The user-visible name of posture 0 … 8, bound to the device tree. */
    virtual juce::Value getPostureNameValue (int index);

    /** The name of posture 0 … 8 of one of the owner's classifiers; owners of several tell them apart here. */
    virtual juce::Value getPostureNameValue (PostureClassifier&, int index) { return getPostureNameValue (index); }

    /** The property that holds the name of posture 0 … 8, or an invalid identifier. */
    static juce::Identifier getPostureNameProperty (int index);
};
