#pragma once

#include "devices/ConnectionAnalyser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/**
    One rolling graph of the connection analysis window: a metric's history
    per stream and/or in total, newest at the right edge, under a title bar
    whose button collapses it, with the latest values above and minute marks
    below. It reads the analyser's rings while it paints, on the message thread.
*/
class ConnectionStatisticGraph : public juce::Component
{
public:
    ConnectionStatisticGraph (ConnectionAnalyser& analyser, ConnectionMetricId metric, juce::Value& zoomValue);

    void setCollapsed (bool shouldBeCollapsed);

    /** Tells whether the analyser may still be read; the graph draws nothing of it once it says no. */
    void setAnalyserCheck (std::function<bool()> isReadable) { analyserReadable = std::move (isReadable); }
    bool isCollapsed() const noexcept { return collapsed; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Draws one ring as a curve over the plot area, scaled to scaleMaximum, in the colour already set. */
    void drawCurve (juce::Graphics& g, juce::Rectangle<int> plotArea, const CircularBuffer<float, 7200>& ring,
                    float scaleMaximum) const;

    juce::TextButton& getToggleButton() noexcept { return toggleButton; }

    //==============================================================================
    /** How many of the newest samples a graph of that width shows at that zoom (percent). */
    static int getNumSamplesShown (int graphWidth, double zoomPercent);

    /** The top of the curves: the largest sample shown, and at least the metric's minimum scale. */
    float getScaleMaximum();

    /** Where the curves are drawn. */
    juce::Rectangle<int> getPlotArea() const;

    struct TimeLabel
    {
        juce::Rectangle<int> box;
        juce::String text;
    };

    /** The minute marks along the bottom of a graph of that size, "Now" first, right to left. */
    static std::vector<TimeLabel> layoutTimeLabels (int graphWidth, int graphHeight, double zoomPercent);

    /** A stream's colour by its place in the analyser's list; from the fourth on, invisible. */
    static juce::Colour getStreamColour (int index);

    static constexpr int collapsedHeight = 40;

private:
    double getZoom() const;

    bool collapsed = false;
    ConnectionAnalyser& analyser;
    const ConnectionMetricId metric;
    juce::Value zoom;
    juce::TextButton toggleButton;
    std::function<bool()> analyserReadable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionStatisticGraph)
};
