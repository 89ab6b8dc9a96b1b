#pragma once

#include "devices/DataCollectionClient.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    Records labelled posture data for offline study: walks the user through a
    sequence of postures, captures the device's feature values once per step,
    lets the last capture be undone and, when the sequence is complete, saves
    everything with the user's name and the date as comma-separated text.
*/
class PostureDataCollectionComponent : public juce::Component
{
public:
    /** Each of the twelve standard postures three times over: 36 steps. */
    static juce::Array<int> getDefaultCaptureSequence();

    /** The standard name of a posture index, as the saved file spells it. */
    static juce::String getPostureName (int postureIndex);

    /** Reads the client's values; asks for the name, the file and tells a failed save through the engine. */
    PostureDataCollectionComponent (Engine& engine, DataCollectionClient& client,
                                    juce::Array<int> captureSequence = getDefaultCaptureSequence());
    ~PostureDataCollectionComponent() override;

    void capture();
    void undo();

    /** Asks for the user's name and a file, then writes the file on its folder's worker, saying when it failed. */
    void save();

    /** The file's text: the user's name and the date, then the collected data by posture. */
    juce::String textFor (const juce::String& userName) const;

    int getNumCaptured() const noexcept { return capturedCount; }
    bool isComplete() const noexcept { return capturedCount >= captureSequence.size(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Example
    {
        juce::Array<float> values;
        int postureIndex = 0;
    };

    void updateProgress();
    void askForFile (const juce::String& userName);

    Engine& engine;
    DataCollectionClient& client;
    const juce::Array<int> captureSequence;
    int capturedCount = 0;
    double progress = 0.0;
    std::vector<Example> collectedExamples;

    juce::TextButton captureButton { "Capture" }, undoButton { "Undo" }, saveButton { "Save" };
    juce::ProgressBar progressBar { progress };
    juce::Label progressLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PostureDataCollectionComponent)
};
