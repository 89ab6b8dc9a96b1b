/*
 * Draws a ring of samples as a line rescaled to the component's width. The owner pushes samples
 * into the history and runs the timer; a tick repaints, and painting goes through drawGraph, which
 * a subclass overrides to call drawSignal with its own range.
 */
#include "ui/InputSignalGraph.h"

InputSignalGraph::InputSignalGraph (const SignalHistory* historyToRead) : history (historyToRead) {}

float InputSignalGraph::getLatestValue() const noexcept
{
    // Adding size - 1 before the modulo steps back one slot without going below zero: a write
    // index of 0 gives 299.
    return history->samples[(size_t) ((history->writeIndex + SignalHistory::size - 1) % SignalHistory::size)];
}

void InputSignalGraph::drawSignal (juce::Graphics& g, float lo, float hi)
{
    const auto width = getWidth();
    const auto w = (float) width, h = (float) getHeight();
    const auto n = SignalHistory::size;
    const auto& samples = history->samples;
    const auto start = ((history->writeIndex % n) + n) % n;

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 28));

    const auto low = juce::jmin (lo, hi);
    auto range = juce::jmax (lo, hi) - low;

    if (range == 0.0f)
        range = 1.0f;

    const auto yOf = [&] (float v) { return juce::jlimit (0.0f, h, h - (v - low) / range * h); };

    juce::Path path;
    auto previous = samples[(size_t) start];

    // Averaging each point with the one before smooths the line; the samples are stretched over the width.
    for (int i = 0; i <= width - 2; ++i)
    {
        // At width 600, pixel 3 falls at position 1.5, halfway between the second and third oldest
        // samples.
        const auto position = (float) i / w * (float) n;
        const auto whole = (int) position;
        const auto fraction = (double) (position - (float) whole);
        const auto k = whole + start;
        const auto sample = (float) ((double) samples[(size_t) (k % n)] * (1.0 - fraction) +
                                     (double) samples[(size_t) ((k + 1) % n)] * fraction);
        // previous is itself already smoothed, so when the samples jump from 0 to 1 and stay there
        // the line climbs through 0.5, 0.75 and 0.875.
        const auto value = (sample + previous) * 0.5f;

        path.addLineSegment ({ (float) i, yOf (previous), (float) (i + 1), yOf (value) }, 2.0f);
        previous = value;
    }

    if (! path.isEmpty())
    {
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }
}
