/*
 * Draws one metric's history as curves that run leftwards from the newest sample at the right
 * edge. A paint reads the analyser's rings afresh: it finds the scale from the samples in view,
 * then draws the legend and curves, a total or average, and the minute marks. The zoom is a value
 * shared with the window's slider and decides how many samples fit, so the scale, curves and time
 * marks follow it together. Any read of the analyser in paint() comes after the readability check,
 * because the graph holds only a reference to it.
 */
#include "ui/devices/ConnectionStatisticGraph.h"

#include "ui/look/ThemeColours.h"

#include <cmath>

namespace
{
using Ring = CircularBuffer<float, ConnectionAnalyser::historySize>;

// The legend's bottom at 60 and the time strip's 20 make up the 80 pixels that getPlotArea() takes
// off the height.
constexpr int titleHeight = 20, legendBottom = 60, timeStripHeight = 20, legendBoxWidth = 120, totalBoxWidth = 160;
constexpr int legendPadding = 10;

/** The sample `back` places before the newest; the oldest for anything further back. */
float sampleBack (const Ring& ring, int back)
{
    // Ordered index 0 is the oldest sample. With 7200 samples, 0 back reads index 7199, and 9000
    // back is held at index 0.
    return ring.getOrdered (Ring::size - 1 - juce::jlimit (0, Ring::size - 1, back));
}

float newest (const Ring& ring) { return sampleBack (ring, 0); }

float maximumOfNewest (const Ring& ring, int count)
{
    // Starting at zero means that negative samples, or a count of zero, give zero.
    auto maximum = 0.0f;

    for (int k = 0; k < juce::jmin (count, Ring::size); ++k)
        maximum = juce::jmax (maximum, sampleBack (ring, k));

    return maximum;
}
} // namespace

ConnectionStatisticGraph::ConnectionStatisticGraph (ConnectionAnalyser& analyserToShow, ConnectionMetricId metricToShow,
                                                    juce::Value& zoomValue)
    : analyser (analyserToShow),
      metric (metricToShow)
{
    // Refers to the same underlying value as the one passed in, so a change of zoom is seen here
    // without a call.
    zoom.referTo (zoomValue);
    toggleButton.setClickingTogglesState (true);
    toggleButton.setButtonText ("Hide");
    toggleButton.onClick = [this] { setCollapsed (toggleButton.getToggleState()); };
    addAndMakeVisible (toggleButton);
}

void ConnectionStatisticGraph::setCollapsed (bool shouldBeCollapsed)
{
    collapsed = shouldBeCollapsed;
    toggleButton.setButtonText (collapsed ? "Show" : "Hide");
    // Sent without notification, as a click on the button already leads here through onClick.
    toggleButton.setToggleState (collapsed, juce::dontSendNotification);

    // The parent shares out the height by which graphs are collapsed, so it has to lay them out
    // again after the flag has changed.
    if (auto* parent = getParentComponent())
        parent->resized();

    repaint();
}

double ConnectionStatisticGraph::getZoom() const
{
    const auto value = (double) zoom.getValue();
    // The zoom is used as a divisor, so an unset or zero value counts as 100 percent.
    return value > 0.0 ? value : 100.0;
}

int ConnectionStatisticGraph::getNumSamplesShown (int graphWidth, double zoomPercent)
{
    // One sample takes two pixels at 100 percent. A width of 960 gives 480 + 1 = 481 samples, and
    // 241 at 200 percent; the extra one closes the last interval at the left edge.
    return (int) std::ceil ((double) (juce::jmax (0, graphWidth) / 2) * 100.0 / zoomPercent) + 1;
}

juce::Rectangle<int> ConnectionStatisticGraph::getPlotArea() const
{
    const auto h = getHeight();
    // The gap above the plot shrinks before the plot's height would turn negative. A height of 400
    // gives a plot from 70 to 380; a height of 85 gives a gap of 5 and an empty plot.
    const auto p = juce::jmax (0, juce::jmin (h - 80, 10));
    return { 0, legendBottom + p, getWidth(), juce::jmax (0, h - 80 - p) };
}

float ConnectionStatisticGraph::getScaleMaximum()
{
    const auto& info = analyser.getMetricInfo (metric);
    const auto count = getNumSamplesShown (getWidth(), getZoom());
    auto maximum = 0.0f;

    // A metric with a total is scaled by the total's history alone; otherwise the highest stream
    // sets the scale.
    if (info.hasTotalValue)
        maximum = maximumOfNewest (analyser.getTotalHistory (metric), count);
    else
        for (int i = 0; i < analyser.getNumStreams(); ++i)
            if (auto stream = analyser.getStream (i))
                maximum = juce::jmax (maximum, maximumOfNewest (stream->getHistory (metric), count));

    return juce::jmax (maximum, info.minimumScale);
}

juce::Colour ConnectionStatisticGraph::getStreamColour (int index)
{
    static const juce::uint32 colours[] { 0xff25cfc2, 0xfffc26ad, 0xff00ff14 };
    return index >= 0 && index < 3 ? juce::Colour (colours[index]) : juce::Colours::transparentBlack;
}

std::vector<ConnectionStatisticGraph::TimeLabel> ConnectionStatisticGraph::layoutTimeLabels (int w, int h,
                                                                                             double zoomPercent)
{
    std::vector<TimeLabel> labels;
    const auto n = getNumSamplesShown (w, zoomPercent) - 1;
    const auto labelWidth = juce::jmax (0, w - 20);

    // A width below two pixels shows no interval, and n is the divisor below.
    if (n <= 0)
        return labels;

    // Sixty samples count as a minute. For a width of 960 at 100 percent, 60 / 480 * 940 gives 117
    // pixels; that is over a tenth of the width, so the long wording is used. At 50 percent it is
    // 58, and the short wording is used.
    const auto pixelsPerMinute = (int) (60.0 / n * labelWidth);
    const auto y = h - timeStripHeight + 2;
    const bool wide = pixelsPerMinute > juce::roundToInt (w * 0.1);

    auto right = labelWidth + 10;
    auto remaining = labelWidth;
    auto width = juce::jmin (labelWidth, pixelsPerMinute);
    labels.push_back ({ { right - width, y, width, 16 }, "Now" });
    right -= width;
    remaining -= width;

    // A graph too narrow for a minute's width gets "Now" alone.
    for (int i = 1; pixelsPerMinute > 0 && remaining >= pixelsPerMinute / 2; ++i)
    {
        // The last mark may be cut to what is left, but the loop allows it only if at least half a
        // minute's width remains.
        width = juce::jmin (pixelsPerMinute, remaining);
        const auto text = wide ? juce::String (i) + (i == 1 ? " min ago" : " mins ago")
                               : juce::String (i) + (i == 1 ? "m ago" : " m ago");
        labels.push_back ({ { right - width, y, width, 16 }, text });
        right -= width;
        remaining -= width;
    }

    return labels;
}

void ConnectionStatisticGraph::resized()
{
    const auto w = getWidth();
    const auto side = juce::jmin (w, 40);
    toggleButton.setBounds (w - side + 2, 2, juce::jmax (0, side - 4),
                            getHeight() < 20 ? juce::jmax (0, getHeight() - 4) : 16);
}

void ConnectionStatisticGraph::paint (juce::Graphics& g)
{
    // Must stay ahead of getMetricInfo(), since the analyser may no longer exist.
    if (analyserReadable && ! analyserReadable())
        return;

    const auto w = getWidth(), h = getHeight();
    const auto& info = analyser.getMetricInfo (metric);

    g.setColour (getThemedColour (29, 37));
    g.fillRect (0, 0, w, juce::jmin (h, titleHeight));
    g.setColour (getThemedColour (41, 20));
    g.drawText (info.name, 5, 0, juce::jmax (0, w - 5), titleHeight, juce::Justification::centredLeft, false);

    if (collapsed)
        return;

    g.setColour (getThemedColour (24, 35));
    g.fillRect (0, titleHeight, w, juce::jmax (0, h - 40));

    const auto plot = getPlotArea();
    const auto scale = getScaleMaximum();
    const auto labelWidth = juce::jmax (0, w - 20);
    auto remaining = labelWidth;

    if (info.hasStreamValues)
    {
        // Legend boxes are placed from right to left, and what they leave in remaining is the room
        // for the summary box.
        auto right = labelWidth + 10;

        for (int i = 0; i < analyser.getNumStreams(); ++i)
        {
            auto stream = analyser.getStream (i);

            if (stream == nullptr)
                continue;

            const auto& ring = stream->getHistory (metric);
            const auto text = stream->getName() + ": " + juce::String (newest (ring), 1) + info.unit;

            // A long stream name or a high rate widens its box rather than losing the end of its value.
            const auto textWidth = (int) std::ceil (g.getCurrentFont().getStringWidthFloat (text)) + legendPadding;
            const auto boxWidth = juce::jmin (juce::jmax (legendBoxWidth, textWidth), remaining);
            // Set for each stream in turn, because drawCurve() uses the current colour and may
            // leave white behind.
            g.setColour (getStreamColour (i));
            g.drawText (text, right - boxWidth, 22, boxWidth, 36, juce::Justification::centred, false);
            right -= boxWidth;
            remaining -= boxWidth;
            drawCurve (g, plot, ring, scale);
        }
    }

    const juce::Rectangle<int> summaryBox (10, 22, juce::jmin (remaining, totalBoxWidth), 36);

    if (info.hasTotalValue)
    {
        const auto& ring = analyser.getTotalHistory (metric);
        g.setColour (getColourForId (ColourIds::accent));
        g.drawText ("Total: " + juce::String (newest (ring), 1) + info.unit, summaryBox,
                    juce::Justification::centredLeft, false);
        drawCurve (g, plot, ring, scale);
    }
    else if (analyser.getNumStreams() > 0) // with no stream there is nothing to average
    {
        // Averages the newest values, not the history: two streams at 60 and 40 show 50.0.
        auto sum = 0.0f;

        for (int i = 0; i < analyser.getNumStreams(); ++i)
            if (auto stream = analyser.getStream (i))
                sum += newest (stream->getHistory (metric));

        g.setColour (getColourForId (ColourIds::accent));
        g.drawText ("Average: " + juce::String (sum / (float) analyser.getNumStreams(), 1) + info.unit, summaryBox,
                    juce::Justification::centredLeft, false);
    }

    g.setColour (juce::Colours::white);

    for (const auto& label : layoutTimeLabels (w, h, getZoom()))
        g.drawText (label.text, label.box, juce::Justification::centredRight, false);
}

void ConnectionStatisticGraph::drawCurve (juce::Graphics& g, juce::Rectangle<int> plot, const Ring& ring,
                                          float scaleMaximum) const
{
    const auto area = plot.toFloat();

    // Written as a negated range so that a NaN scale also fails it and gives a flat line along the
    // bottom instead of a division.
    if (! (scaleMaximum > 0.000001f && scaleMaximum < 100000.0f))
    {
        g.drawLine (area.getX(), area.getBottom(), area.getRight(), area.getBottom(), 1.0f);
        return;
    }

    const auto step = 100.0 / getZoom();
    const auto w = getWidth();
    juce::Point<float> previous;

    for (int i = 0; i < w; i += 2)
    {
        // At 200 percent the step is 0.5, so i = 6 gives t = 1.5: the point lies halfway between
        // the samples one and two places back. Beyond the oldest sample the curve runs level, as
        // sampleBack() holds the index.
        const auto t = (i / 2) * step;
        const auto d = (int) std::floor (t);
        const auto f = (float) (t - d);
        const auto v = ((1.0f - f) * sampleBack (ring, d) + f * sampleBack (ring, d + 1)) / scaleMaximum;
        const juce::Point<float> point ((float) (w - i), area.getBottom() - v * area.getHeight());

        if (i > 0)
            g.drawLine ({ previous, point });

        previous = point;
    }

    // The scale's line and figure are white whatever the curve's colour, so a caller must set its
    // colour again before drawing more.
    g.setColour (juce::Colours::white);
    g.drawLine (area.getX(), area.getY(), area.getRight(), area.getY());
    g.drawText (juce::String (scaleMaximum, 1), plot.getX() + 10, plot.getY() - 20, 100, 20,
                juce::Justification::centredLeft, false);
}
