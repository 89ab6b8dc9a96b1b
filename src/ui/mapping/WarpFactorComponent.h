#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;
class SignalMonitor;

/**
    The warp curve of a movement mapping: the curve its node's mapping
    follows from the input range to the output range, a dot running along it
    with the live movement value, and the warp set by dragging across it.
*/
class WarpFactorComponent : public juce::Component,
                            public juce::SettableTooltipClient,
                            public juce::Timer
{
public:
    /** The dot follows the live movement value in the monitor (its engine's), which outlives the component. */
    WarpFactorComponent (Engine& engine, juce::ValueTree& node, const SignalMonitor& signalMonitor);

    /** The drawn curve over the component's bounds, bottom-left to top-right for a rising mapping. */
    juce::Path createCurve() const;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void timerCallback() override { repaint(); }

private:
    Engine& engine;
    juce::ValueTree& tree;
    const SignalMonitor& monitor;
    juce::Value warp;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarpFactorComponent)
};
