#pragma once

#include "ui/InputEventGraph.h"
#include "ui/InspectorPanelComponent.h"

/**
    The panel "Event" of the OSC interface's inspector: the shown input's
    events as a history that scrolls at 20 values a second, one bar per
    event, whether or not events arrive.
*/
class OSCInterfaceEventPanel : public InspectorPanelComponent,
                               public juce::Timer
{
public:
    static constexpr int tickIntervalMs = 50;

    OSCInterfaceEventPanel();

    /** The value the next tick appends to the history. */
    void setEventValue (float value) noexcept { currentEventValue = value; }
    float getEventValue() const noexcept { return currentEventValue; }

    InputEventGraph& getGraph() noexcept { return graph; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override { return 350; }

    /** Appends the current value to the history, then sets it back to 0. */
    void timerCallback() override;

private:
    InputEventGraph graph { juce::Value(), false };
    float currentEventValue = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceEventPanel)
};
