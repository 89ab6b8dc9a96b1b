#pragma once

#include "devices/DeviceIDs.h"
#include "devices/PostureClassifier.h"

/** A posture-classifier owner over a bare DEVICE tree, counting how often the training set was stored. */
class TestPostureOwner : public PostureClassifierOwner
{
public:
    juce::ValueTree& getDeviceTree() override { return tree; }

    void storeTrainingSet (PostureClassifier& classifier, const juce::String& text) override
    {
        ++numStores;
        PostureClassifierOwner::storeTrainingSet (classifier, text);
    }

    juce::String getStoredText() const { return tree[IDs::PostureTrainingSet].toString(); }

    juce::ValueTree tree { IDs::DEVICE };
    int numStores = 0;
};
