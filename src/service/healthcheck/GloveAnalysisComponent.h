#pragma once

#include "core/Clock.h"
#include "devices/DeviceInputMessageThreadReceiver.h"
#include "service/healthcheck/SensorGraph.h"
#include "service/healthcheck/SensorRangeIndicator.h"
#include "ui/look/Labels.h"

#include <array>
#include <memory>
#include <vector>

class Glove;
class GloveHealthcheckComponent;

/**
    The health check's analysis page: while the tester opens and closes the
    hand, the eight flex sensors scroll past as graphs, each with a bar of the
    range it has covered. Timed, it counts down 60 ticks of 333 ms and moves
    on by itself; untimed, "Next" moves on. Either way it hands the last 1000
    samples and the range of every sensor to the wizard's record.
*/
class GloveAnalysisComponent final : public juce::Component,
                                     public DeviceInputMessageThreadReceiver,
                                     private ClockTimer
{
public:
    static constexpr int countdownIntervalMs = 333;
    static constexpr int numCountdownTicks = 60;

    /** The range bars' colours, in sensor order. */
    static const std::array<juce::Colour, 8> flexSensorColours;

    GloveAnalysisComponent (GloveHealthcheckComponent& wizard, Glove& glove);
    ~GloveAnalysisComponent() override;

    /** Starts draining the glove's values, and in timed mode the count-down. */
    void startAnalysis (bool timed);

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}
    void qualifierSetUpdate (const juce::Identifier&, int) override {}

    /** Hands every sensor's samples, oldest first, and its range to the wizard. */
    void storeResults();

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;

    double getProgress() const noexcept { return progress; }
    bool isTimed() const noexcept { return timed; }
    bool isCountingDown() const noexcept { return isTimerRunning(); }
    SensorGraph* getExpandedGraph() const noexcept { return expandedGraph; }
    const std::vector<std::shared_ptr<SensorGraph>>& getGraphs() const noexcept { return graphs; }
    const std::vector<std::shared_ptr<SensorRangeIndicator>>& getRangeIndicators() const noexcept
    {
        return rangeIndicators;
    }
    juce::ProgressBar& getProgressBar() noexcept { return progressBar; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Label& getInstructionLabel() noexcept { return instructionLabel; }
    juce::TextButton& getNextButton() noexcept { return nextButton; }

private:
    void timerCallback() override;
    void moveOn();

    GloveHealthcheckComponent& wizard;
    std::vector<std::shared_ptr<SensorGraph>> graphs;
    SensorGraph* expandedGraph = nullptr;
    std::vector<std::shared_ptr<SensorRangeIndicator>> rangeIndicators;
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    BoldLabel titleLabel;
    RegularLabel instructionLabel;
    int countdownTicks = numCountdownTicks;
    int ticksElapsed = 0;
    bool timed = true;
    juce::TextButton nextButton { "Next" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveAnalysisComponent)
};
