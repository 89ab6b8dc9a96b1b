/*
 * Hands the threshold value to an event graph and shows it.
 */
#include "ui/music/InputEventThresholdPanel.h"

InputEventThresholdPanel::InputEventThresholdPanel (const juce::Value& threshold)
    : InspectorPanelComponent ({}),
      graph (threshold, true)
{
    addAndMakeVisible (graph);
}
