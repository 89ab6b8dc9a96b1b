/*
 * Draws the live signal of a mapping input, with a threshold line that can be dragged where the
 * node has one. Each timer tick copies the monitor's history into a snapshot and repaints, so
 * drawing works on that copy. The threshold and the output range are read from the tree at each
 * paint.
 */
#include "ui/mapping/MappingInputSignalGraph.h"

#include "core/ModelIDs.h"
#include "core/SignalMonitor.h"
#include "ui/look/ThemeColours.h"
#include "ui/look/Tooltips.h"

// The history is copied index by index along with its write position, which only fits if both
// buffers have the same length.
static_assert (SignalMonitor::historySize == SignalHistory::size);

// Whether a threshold can be shown is decided here from the node's properties; both must exist.
MappingInputSignalGraph::MappingInputSignalGraph (juce::ValueTree& node, const SignalMonitor& signalMonitor)
    : InputSignalGraph (&snapshot),
      monitor (signalMonitor),
      tree (node),
      thresholdCapable (node.hasProperty (IDs::MovementThresholdEnabled) && node.hasProperty (IDs::MovementThreshold))
{
    setTooltip (Tooltips::getTooltip (67));
    refreshHistory();
}

void MappingInputSignalGraph::refreshHistory() noexcept
{
    snapshot.writeIndex = monitor.getHistoryPosition();

    for (int i = 0; i < SignalHistory::size; ++i)
        snapshot.samples[(size_t) i] = monitor.getHistoryValue (i);
}

void MappingInputSignalGraph::timerCallback()
{
    refreshHistory();
    repaint();
}

bool MappingInputSignalGraph::showsThreshold() const
{
    return thresholdCapable && (bool) tree[IDs::MovementThresholdEnabled];
}

void MappingInputSignalGraph::drawGraph (juce::Graphics& g)
{
    const auto w = getWidth(), h = getHeight();
    drawSignal (g, (float) (double) tree[IDs::OutputMin], (float) (double) tree[IDs::OutputMax]);

    if (showsThreshold())
    {
        // Level 1 is the top edge and 0 the bottom: a threshold of 0.25 in a graph 100 high lies
        // at y = 75.
        const auto y = (float) h * (1.0f - (float) (double) tree[IDs::MovementThreshold]);
        g.setColour (getColourForId (ColourIds::accent));
        g.drawLine (0.0f, y, (float) w, y, 2.0f);
    }

    g.setColour (getThemedColour (ColourIds::black, ColourIds::white));
    g.setFont (juce::Font (12.0f, juce::Font::plain));
    const auto strip = getLocalBounds().reduced (5);
    // The latest value goes into the bottom 12 pixels inside the margin, at a height of 100 from y
    // = 83 to 95.
    g.drawText (juce::String (getLatestValue(), 1), strip.withTop (strip.getBottom() - 12),
                juce::Justification::centredRight, true);
}

void MappingInputSignalGraph::mouseDrag (const juce::MouseEvent& event)
{
    // Without a visible line there is nothing to drag, and a height of 0 would make the division
    // below invalid.
    if (! showsThreshold() || getHeight() <= 0)
        return;

    // The model compares movement values in 0..1: a line dragged beyond the graph stays at its edge.
    const auto h = (float) getHeight();
    // Inverse of the line's position in drawGraph(): at a height of 200, y = 50 gives 0.75, and y
    // = -10 gives 1.05, held at 1.
    const auto level = juce::jlimit (0.0f, 1.0f, (h - event.position.y) / h);
    // Passing no undo manager keeps the stream of drag steps out of the undo history.
    tree.setProperty (IDs::MovementThreshold, (double) level, nullptr);
    repaint();
}
