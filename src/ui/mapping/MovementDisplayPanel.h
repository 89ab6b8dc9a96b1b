#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/mapping/MappingInputSignalGraph.h"
#include "ui/mapping/WarpFactorComponent.h"

/**
    How a continuous input becomes an output value: the input and output
    ranges, the warp curve, the threshold that turns movement into onset and
    release values, the reset sent when the movement ends and whether the
    value or its change counts, beside the live graph. A music tool's node
    that holds only some of these properties gets only those sections.
*/
class MovementDisplayPanel : public InspectorPanelComponent,
                             public juce::ComboBox::Listener,
                             public juce::Button::Listener,
                             public juce::Value::Listener
{
public:
    /** The graph, the curve's dot and the Set buttons read the engine's monitor, which outlives the panel. */
    MovementDisplayPanel (Engine& engine, juce::ValueTree& node, const juce::String& title,
                          const SignalMonitor& signalMonitor);
    ~MovementDisplayPanel() override;

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override;

    void visibilityChanged() override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void buttonClicked (juce::Button* button) override;
    void valueChanged (juce::Value& value) override;

    MappingInputSignalGraph& getGraph() noexcept { return graph; }
    WarpFactorComponent& getWarpCurve() noexcept { return warpCurve; }

    static constexpr int timerIntervalMs = 50;

private:
    void buildGraph();
    void buildInputRange();
    void buildOutputRange();
    void buildWarp();
    void buildThreshold();
    void buildReset();
    void buildValueMode();

    /** Places the input column, warp curve and graph; returns the graph column's right edge. */
    int layoutColumns (juce::Rectangle<int> area, bool thresholdShown);
    void layoutNarrow (juce::Rectangle<int> area);
    void layoutRightColumn (juce::Rectangle<int> area, int left);

    bool hasGraph = false, hasInputRange = false, hasOutputRange = false, hasWarp = false, hasThreshold = false,
         hasReset = false, hasValueMode = false, isComplete = false;

    Engine& engine;
    juce::ValueTree tree;
    const SignalMonitor& monitor;
    MappingInputSignalGraph graph;
    WarpFactorComponent warpCurve;

    FloatNumberBox inputMinBox, inputMaxBox, outputMinBox, outputMaxBox, onsetValueBox, releaseValueBox;
    juce::TextButton setMinButton { "Set Min" }, setMaxButton { "Set Max" }, thresholdSwitch, onsetButton { "Onset" },
        releaseButton { "Release" };
    PanelLabel inputLabel, outputMinLabel, outputMaxLabel, thresholdLabel;
    juce::TextButton resetSwitch;
    FloatNumberBox resetValueBox;
    IntegerNumberBox resetTimeBox;
    PanelLabel typeLabel, resetLabel, resetValueLabel, resetTimeLabel, warpLabel;
    juce::ComboBox valueModeBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MovementDisplayPanel)
};
