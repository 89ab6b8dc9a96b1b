/*
 * Keeps the last fifty values in a ring and draws them as a bar or a line, depending on the
 * graph's width. A pushed value replaces the oldest one and asks for a repaint; paint then reads
 * the ring from the write index on. The threshold shares its source with the Value handed in, so a
 * press or drag here writes straight through to the owner's value.
 */
#include "ui/InputEventGraph.h"

#include "ui/look/ThemeColours.h"

InputEventGraph::InputEventGraph (const juce::Value& thresholdToUse, bool shouldShowThresholdLine)
    : showThresholdLine (shouldShowThresholdLine)
{
    threshold.referTo (thresholdToUse);
}

void InputEventGraph::pushValue (float value)
{
    // The slot at the write index holds the oldest value, so overwriting it and stepping on leaves
    // the index at the next oldest; after slot 49 it wraps to 0.
    history[(size_t) writeIndex] = value;
    writeIndex = (writeIndex + 1) % historySize;
    repaint();
}

std::array<float, InputEventGraph::historySize> InputEventGraph::getHistory() const noexcept
{
    std::array<float, historySize> ordered {};

    for (int i = 0; i < historySize; ++i)
        ordered[(size_t) i] = history[(size_t) ((writeIndex + i) % historySize)];

    return ordered;
}

void InputEventGraph::mouseDown (const juce::MouseEvent& event) { setThresholdFrom (event); }
void InputEventGraph::mouseDrag (const juce::MouseEvent& event) { setThresholdFrom (event); }

void InputEventGraph::setThresholdFrom (const juce::MouseEvent& event)
{
    const auto height = (float) getHeight();

    if (height <= 0.0f)
        return;

    // A drag beyond the edges holds the threshold at the top or bottom: the model takes 0..1 only.
    threshold = (double) juce::jlimit (0.0f, 1.0f, (height - event.position.y) / height);
    repaint();
}

void InputEventGraph::paint (juce::Graphics& g)
{
    const auto width = getWidth(), height = getHeight();
    const auto w = (float) width, h = (float) height;
    const auto entry = [this] (int i) { return history[(size_t) ((writeIndex + i) % historySize)]; };

    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 28));
    g.setColour (juce::Colours::white);

    if (width <= maxBarWidth)
    {
        auto strongest = 0.0f;

        // Counted oldest first, entries 40 to 49 are the newest ten.
        for (int i = historySize - barEntries; i < historySize; ++i)
            strongest = juce::jmax (strongest, entry (i));

        if (strongest > 0.0f)
        {
            // At height 80 a strongest value of 0.25 gives a top of 60: a bar 20 high standing on
            // the bottom edge.
            const auto top = (int) (h - h * strongest);
            g.fillRect (0, top, width, juce::jmax (height - top, 0));
        }
    }
    else
    {
        juce::Path line;

        for (int i = 0; i < historySize; ++i)
        {
            const juce::Point<float> point ((float) i * w / (float) historySize, (1.0f - entry (i)) * h);

            if (i == 0)
                line.startNewSubPath (point);
            else
                line.lineTo (point);
        }

        g.strokePath (line.createPathWithRoundedCorners (5.0f), juce::PathStrokeType (2.0f));
    }

    if (showThresholdLine)
    {
        // The inverse of setThresholdFrom: at height 80 a threshold of 0.75 is drawn at y 20, and
        // a press at y 20 sets 0.75.
        const auto y = (1.0f - (float) (double) threshold.getValue()) * h;
        g.setColour (getColourForId (ColourIds::accent));
        g.drawLine (0.0f, y, w, y, 2.0f);
    }
}
