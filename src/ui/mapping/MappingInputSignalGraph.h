#pragma once

#include "ui/InputSignalGraph.h"

class SignalMonitor;

/**
    The movement graph of a mapping input (or a music tool): the latest mapped
    output values of the current movement source over the node's output
    range, its newest value as text, and the threshold line the user drags
    while the node's threshold is switched on.
*/
class MappingInputSignalGraph : public InputSignalGraph,
                                public juce::SettableTooltipClient
{
public:
    /** A graph of the history in the monitor (its engine's), which outlives it. */
    MappingInputSignalGraph (juce::ValueTree& node, const SignalMonitor& signalMonitor);

    /** Copies the monitor's history the device thread writes, so that a paint sees one set of samples. */
    void refreshHistory() noexcept;

    bool isThresholdCapable() const noexcept { return thresholdCapable; }

    void timerCallback() override;
    void drawGraph (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& event) override;

private:
    bool showsThreshold() const;

    const SignalMonitor& monitor;
    SignalHistory snapshot;
    juce::ValueTree tree;
    bool thresholdCapable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingInputSignalGraph)
};
