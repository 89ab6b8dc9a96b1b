#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The recent strengths of an input's events, fed by its inspector panel: a
    bar of the strongest of the last ten in a narrow graph, a line through
    the last fifty in a wider one, and a threshold line that the user drags.
    White over a faint veil, so that it reads on the panels of both themes.
*/
class InputEventGraph : public juce::Component
{
public:
    /** threshold is referred to, not copied: 0 at the bottom, 1 at the top. */
    InputEventGraph (const juce::Value& threshold, bool showThresholdLine);

    static constexpr int historySize = 50;

    /** Up to this width the graph draws a bar, beyond it a line. */
    static constexpr int maxBarWidth = 100;

    /** How many of the newest entries the bar shows the strongest of. */
    static constexpr int barEntries = 10;

    void pushValue (float value);

    /** The last historySize values, oldest first. */
    std::array<float, historySize> getHistory() const noexcept;

    juce::Value& getThreshold() noexcept { return threshold; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    void setThresholdFrom (const juce::MouseEvent&);

    std::array<float, historySize> history {};
    int writeIndex = 0; // always the oldest entry
    juce::Value threshold;
    bool showThresholdLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputEventGraph)
};
