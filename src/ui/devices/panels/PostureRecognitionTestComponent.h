#pragma once

#include "ui/look/Labels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class Engine;
class PostureClassifier;

/**
    Measures how well a device's trained classifier recognises the
    performer's postures: asks for thirty rounds of every posture in random
    order, compares each store with the posture recognised last, shows the
    score and saves a log whose first line is the SHA-256 digest of the rest.
    The posture panel shows it in place of its training controls and feeds it
    the recognised posture.
*/
class PostureRecognitionTestComponent : public juce::Component
{
public:
    /** Gives the seed of each shuffle: the system's random device unless a test scripts the order. */
    using SeedSource = std::function<std::uint32_t()>;

    /** Says on the engine's alerts when no posture arrives or the log cannot be saved; its file choosers ask where. */
    PostureRecognitionTestComponent (Engine& engine, PostureClassifier& classifier, int numPostures,
                                     SeedSource seeds = {});
    ~PostureRecognitionTestComponent() override;

    enum State
    {
        intro = 0,
        running = 1,
        results = 2
    };

    /** The action of "Exit Test". */
    void setOnExit (std::function<void()> action);

    /** A posture the classifier recognises now, when it differs from the last one given. */
    void postureRecognised (int posture);

    void setTestState (int newState);
    void generateSequence();
    void showCurrentTarget();
    void updateProgress();
    void storeResult();
    void saveLogFile();

    int getState() const noexcept { return state; }
    int getStep() const noexcept { return step; }
    int getTotal() const noexcept { return total; }
    int getNumCorrect() const noexcept { return correct; }
    int getLastPosture() const noexcept { return lastPosture; }
    float getScore() const noexcept { return score; }
    const std::vector<int>& getSequence() const noexcept { return sequence; }
    const juce::String& getLog() const noexcept { return log; }

    /** The log as saved: every line feed not already after a carriage return becomes CRLF. */
    static juce::String withCrlfLineEnds (const juce::String& text);

    void paint (juce::Graphics&) override {}
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    struct Recognition
    {
        int posture;
        juce::int64 time;
    };

    /** A caption that keeps its opaque white text through theme changes. */
    template <typename LabelClass>
    struct WhiteLabel : public LabelClass
    {
        WhiteLabel() { this->setColour (juce::Label::textColourId, juce::Colours::white); }

        void lookAndFeelChanged() override
        {
            LabelClass::lookAndFeelChanged();
            this->setColour (juce::Label::textColourId, juce::Colours::white);
        }
    };

    juce::String getPostureName (int posture) const;
    juce::String buildLog (juce::int64 now) const;
    void exitAsynchronously();

    Engine& engine;
    PostureClassifier& classifier;
    const int numPostures;
    SeedSource seeds;
    std::function<void()> onExit;

    int step = 0;
    int lastPosture = -1;
    const int total;
    int correct = 0;
    int state = intro;
    juce::String log;
    juce::int64 startTime = 0;
    float score = -1.0f;
    std::vector<int> sequence;
    std::map<juce::String, int> errors;
    std::vector<Recognition> recognitions;

    WhiteLabel<BoldLabel> targetLabel, scoreLabel;
    WhiteLabel<RegularLabel> progressLabel;
    juce::TextEditor instructions;
    juce::TextButton storeButton { "Store" }, exitButton { "Exit Test" }, beginButton { "Begin" },
        saveButton { "Save Results File" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PostureRecognitionTestComponent)
};
