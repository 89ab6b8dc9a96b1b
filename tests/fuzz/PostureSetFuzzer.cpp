// Posture training sets come in posture files and projects made by other
// people: the reader and the classifier behind it must hold against any bytes.

#include "devices/SVMPatternClassifier.h"
#include "support/TestPostureOwner.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The bytes as a decoded block.
    SVMPatternClassifier svm (8, PostureClassifier::numPostureClasses);

    if (svm.readTrainingSet (juce::MemoryBlock (data, size)).wasOk() && svm.getNumExamples() > 0)
    {
        svm.train();
        svm.classify ({ 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    }

    // The bytes as the text that the device tree and posture files hold.
    const auto* text = reinterpret_cast<const char*> (data);

    if (juce::CharPointer_UTF8::isValidString (text, (int) size))
    {
        TestPostureOwner owner;
        PostureClassifier classifier (8, &owner);
        const auto checked = classifier.checkTrainingSetText (juce::String::fromUTF8 (text, (int) size));
        classifier.loadTrainingSetFromBase64 (juce::String::fromUTF8 (text, (int) size));
        classifier.setFeatures ({ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f });
        classifier.classifyCurrentFeatures();
        classifier.classifyCurrentFeatures();

        // What the check passes, the load must take.
        if (checked.wasOk() && size > 0)
            if (classifier.loadTrainingSetFromBase64 (juce::String::fromUTF8 (text, (int) size)).failed())
                __builtin_trap();
    }

    return 0;
}
