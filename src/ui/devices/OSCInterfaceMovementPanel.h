#pragma once

#include "ui/InputSignalGraph.h"
#include "ui/InspectorPanelComponent.h"

/**
    The panel "Movement" of the OSC interface's inspector: the course of the
    shown input's last 300 values, redrawn every 50 ms while the panel is
    on screen.
*/
class OSCInterfaceMovementPanel : public InspectorPanelComponent
{
public:
    static constexpr int repaintIntervalMs = 50;

    OSCInterfaceMovementPanel();

    void pushValue (float value) noexcept { history.push (value); }

    /** Every sample 0, the write position back at the start. */
    void resetSignalHistory() noexcept { history.reset (0.0f); }

    const SignalHistory& getSignalHistory() const noexcept { return history; }
    InputSignalGraph& getGraph() noexcept { return graph; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 350; }
    void visibilityChanged() override;

private:
    SignalHistory history;
    InputSignalGraph graph { &history };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceMovementPanel)
};
