#pragma once

#include "ui/InputEventGraph.h"
#include "ui/InspectorPanelComponent.h"

/** A narrow panel without title that holds the event graph of one chord's input combination. */
class InputEventThresholdPanel : public InspectorPanelComponent
{
public:
    explicit InputEventThresholdPanel (const juce::Value& threshold);

    InputEventGraph& getGraph() noexcept { return graph; }

    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
    void layoutContent (juce::Rectangle<int> contentArea) override { graph.setBounds (contentArea.reduced (2)); }
    int getPreferredWidth() override { return 25; }

private:
    InputEventGraph graph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputEventThresholdPanel)
};
