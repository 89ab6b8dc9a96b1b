/*
 * Checks the two input graphs by drawing them and counting pixels of an exact colour in chosen
 * areas. Values are pushed into a graph or its history, the graph is shown in the test window and
 * rendered, and the areas are worked out from the value and the height, with y running downwards.
 * Dragging is tested through the window's peer, so the events take the path of real mouse input.
 * The threshold is a shared juce::Value: the tests set it from outside and read back what a drag
 * wrote.
 */
#include "ui/InputEventGraph.h"
#include "ui/InputSignalGraph.h"
#include "ui/look/WidgetTest.h"

using namespace testing_support;

namespace
{
const auto white = juce::Colours::white;

// Counts exact matches, so a single blended pixel at an edge makes it false; callers choose areas
// that avoid such edges.
bool allWhite (const juce::Image& image, juce::Rectangle<int> area)
{
    return countPixels (image, area, white) == area.getWidth() * area.getHeight();
}

/** A signal graph drawn over a range of its own, as subclasses do. */
class RangedSignalGraph : public InputSignalGraph
{
public:
    // low may equal or exceed high; the tests below use both cases.
    RangedSignalGraph (const SignalHistory* h, float low, float high) : InputSignalGraph (h), lo (low), hi (high) {}
    void drawGraph (juce::Graphics& g) override { drawSignal (g, lo, hi); }

private:
    float lo, hi;
};
} // namespace

class InputGraphs : public WidgetTest
{
protected:
    /** Presses at from and drags to to (both relative to the component), through the window. */
    void drag (juce::Component& component, juce::Point<int> from, juce::Point<int> to)
    {
        // Each drag is stamped at least a second after the one before, so that two presses are not
        // taken for a double click.
        const auto time = juce::Time::currentTimeMillis() + 1000 * clicks++;
        const auto send = [&] (juce::Point<int> where, juce::ModifierKeys mods, juce::int64 when)
        {
            // The peer expects positions in the window, so the component's own are converted
            // first.
            window.getPeer()->handleMouseEvent (
                juce::MouseInputSource::InputSourceType::mouse, window.getLocalPoint (&component, where).toFloat(),
                mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, when);
        };
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        send (from, left, time);
        // Still with the button held, which makes it a drag; the empty modifiers in the next call
        // release it.
        send (to, left, time + 10);
        send (to, {}, time + 20);
        moveMouseAway (time + 30);
    }

    juce::Value threshold { 0.5 };
};

TEST_F (InputGraphs, EventGraphDrawsABarUpTo100PixelsWideAndALineBeyond)
{
    // 100 and 101 lie on either side of the change from bar to line.
    for (int width : { 25, 100, 101, 200 })
    {
        InputEventGraph graph (threshold, false);
        show (graph, { 0, 0, width, 100 });
        graph.pushValue (0.5f);
        const auto image = renderComponent (graph);

        if (width <= InputEventGraph::maxBarWidth)
        {
            // 0.5 of a height of 100 fills rows 50 to 99. Row 49, at the bar's edge, is left out
            // of the check below.
            EXPECT_TRUE (allWhite (image, { 0, 50, width, 50 })) << width;
            EXPECT_EQ (countPixels (image, { 0, 0, width, 49 }, white), 0) << width;
        }
        else
        {
            // Only the last value is above zero, so the left half holds nothing but the line along
            // the bottom.
            EXPECT_EQ (countPixels (image, { 0, 50, width / 2, 40 }, white), 0) << "no bar " << width;
            EXPECT_GT (countPixels (image, { 0, 95, width / 2, 5 }, white), width / 4)
                << "a line at the bottom " << width;
            // The newest value, 0.5, lies at y = 50 on the right. The rising stroke is thin and
            // may be blended there, so a near white is enough.
            EXPECT_LT (distanceToNearestPixel (image, { width - 6, 45, 6, 10 }, white), 60)
                << "rising at the end " << width;
        }

        saveTestImage (image, "input-event-graph-" + juce::String (width));
    }
}

TEST_F (InputGraphs, EventBarShowsTheStrongestOfTheTenNewestEntries)
{
    InputEventGraph graph (threshold, false);
    show (graph, { 0, 0, 25, 100 });
    EXPECT_EQ (countPixels (renderComponent (graph), { 0, 0, 25, 100 }, white), 0) << "empty at first";

    for (int i = 0; i < 49; ++i)
        graph.pushValue (0.0f);

    graph.pushValue (1.0f);
    EXPECT_TRUE (allWhite (renderComponent (graph), { 0, 0, 25, 100 })) << "full height";

    // With nine zeros after it the 1.0 is the tenth newest entry; the zero pushed further down
    // makes it the eleventh and drops it.
    for (int i = 0; i < 9; ++i)
        graph.pushValue (0.0f);

    EXPECT_TRUE (allWhite (renderComponent (graph), { 0, 0, 25, 100 })) << "still among the ten newest";

    graph.pushValue (0.0f);
    EXPECT_EQ (countPixels (renderComponent (graph), { 0, 0, 25, 100 }, white), 0) << "ten zeros after it";

    // Ten of them push out the zeros too, so the strongest entry is -0.5 itself, which must not
    // draw a bar.
    for (int i = 0; i < 10; ++i)
        graph.pushValue (-0.5f);

    EXPECT_EQ (countPixels (renderComponent (graph), { 0, 0, 25, 100 }, white), 0) << "negative values";
}

TEST_F (InputGraphs, DraggingSetsTheThresholdFromTheHeightWithinZeroToOne)
{
    InputEventGraph graph (threshold, true);
    // Placed away from the window's origin, so a position not made relative to the graph would
    // give a wrong threshold.
    show (graph, { 10, 50, 25, 100 });

    struct Case
    {
        int y;
        double expected;
    };

    // The threshold is 1 - y / 100: 75 gives 0.25. Beyond the graph, -10 would give 1.1 and 130
    // would give -0.3, so they are limited to 1 and 0.
    const Case cases[] = { { 0, 1.0 }, { 100, 0.0 }, { 75, 0.25 }, { -10, 1.0 }, { 130, 0.0 } };

    for (const auto& c : cases)
    {
        // No case expects 0.5, so a drag that sets nothing fails.
        threshold = 0.5;
        drag (graph, { 12, 50 }, { 12, c.y });
        EXPECT_DOUBLE_EQ ((double) threshold.getValue(), c.expected) << c.y;
    }
}

TEST_F (InputGraphs, ThresholdLineIsDrawnInTheAccentAtItsHeight)
{
    InputEventGraph graph (threshold, true);
    show (graph, { 0, 0, 200, 100 });
    threshold = 0.75;

    for (int theme : { 0, 1 })
    {
        useTheme (theme);
        const auto image = renderComponent (graph);
        const auto accent = getColourForId (ColourIds::accent);
        // 0.75 lies at y = 25, so the line covers rows 24 and 25: 400 pixels, of which four may be
        // missing at the ends.
        EXPECT_GE (countPixels (image, { 0, 24, 200, 2 }, accent), 396) << theme;
        EXPECT_EQ (countPixels (image, { 0, 40, 200, 60 }, accent), 0) << theme;
        saveTestImage (image, juce::String ("input-event-graph-threshold-") + (theme == 0 ? "dark" : "light"));
    }

    InputEventGraph hidden (threshold, false);
    show (hidden, { 0, 0, 200, 100 });
    EXPECT_EQ (countPixels (renderComponent (hidden), { 0, 0, 200, 100 }, getColourForId (ColourIds::accent)), 0);
}

TEST_F (InputGraphs, SignalGraphDrawsAConstantAsALevelLineAndALoEqualToHiAsARangeOfOne)
{
    SignalHistory history;
    history.reset (0.75f);

    InputSignalGraph plain (&history);
    // (0.75 - 0.5) / 1 = 0.25 of the height, which is y = 75.
    RangedSignalGraph flat (&history, 0.5f, 0.5f); // 0.75 sits a quarter above 0.5 in a range of 1
    // Expected at 25 like the plain graph: a range given the wrong way round does not turn the
    // picture upside down.
    RangedSignalGraph reversed (&history, 1.0f, 0.0f);

    using Case = std::pair<InputSignalGraph*, int>;

    for (auto [graph, expectedY] : { Case { &plain, 25 }, Case { &flat, 75 }, Case { &reversed, 25 } })
    {
        show (*graph, { 0, 0, 200, 100 });
        const auto image = renderComponent (*graph);
        EXPECT_TRUE (allWhite (image, { 0, expectedY - 1, 199, 2 })) << expectedY;
        // The row next to the line on either side is left unchecked; all others must be free of
        // white.
        EXPECT_EQ (countPixels (image, { 0, 0, 200, expectedY - 2 }, white), 0) << expectedY;
        EXPECT_EQ (countPixels (image, { 0, expectedY + 2, 200, 98 - expectedY }, white), 0) << expectedY;
    }

    saveTestImage (renderComponent (plain), "input-signal-graph-constant");
}

TEST_F (InputGraphs, SignalGraphStretchesTheHistoryOldestAtTheLeftAndKeepsItInside)
{
    SignalHistory history;
    history.reset (0.0f);

    // The older half low, the newer half above the range: the line climbs at the middle and stays in the graph.
    for (int i = 0; i < 150; ++i)
        history.push (0.0f);

    for (int i = 0; i < 150; ++i)
        history.push (2.0f);

    InputSignalGraph graph (&history);
    // The latest value is given as pushed, 2.0; only the drawing is limited to the range.
    EXPECT_EQ (graph.getLatestValue(), 2.0f);
    show (graph, { 0, 0, 100, 60 });
    const auto image = renderComponent (graph);
    saveTestImage (image, "input-signal-graph-step");

    // The ten columns around the middle, where the line climbs, are left out of both counts.
    EXPECT_GT (countPixels (image, { 0, 58, 45, 2 }, white), 40) << "bottom at the left";
    EXPECT_GT (countPixels (image, { 55, 0, 44, 2 }, white), 40) << "top at the right, clamped";
    EXPECT_EQ (countPixels (image, { 55, 40, 44, 20 }, white), 0);

    history.push (0.25f);
    EXPECT_EQ (graph.getLatestValue(), 0.25f);
    // The 300 pushes before brought the write index round to 0, so this one leaves it at 1.
    EXPECT_EQ (history.writeIndex, 1);
}
