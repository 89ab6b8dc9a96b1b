#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>

/**
    The last 300 samples of a continuous signal, written by the owner of an
    InputSignalGraph; the write index always names the oldest sample.
*/
struct SignalHistory
{
    static constexpr int size = 300;

    std::int32_t writeIndex = 0;
    std::array<float, size> samples {};

    void push (float sample) noexcept
    {
        samples[(size_t) writeIndex] = sample;
        writeIndex = (writeIndex + 1) % size;
    }

    /** Every sample set to value, the index back to 0. */
    void reset (float value) noexcept
    {
        samples.fill (value);
        writeIndex = 0;
    }
};

/**
    The recent course of a continuous signal as a smoothed white line over a
    faint veil, oldest at the left. It reads a history its owner fills and
    repaints on every tick of the timer its owner runs; subclasses draw over
    a range of their own.
*/
class InputSignalGraph : public juce::Component,
                         public juce::Timer
{
public:
    /** The history must outlive the graph. */
    explicit InputSignalGraph (const SignalHistory* history);

    /** The newest sample. */
    float getLatestValue() const noexcept;

    void paint (juce::Graphics& g) override { drawGraph (g); }
    void timerCallback() override { repaint(); }

    /** Draws the signal, by default over 0 to 1. */
    virtual void drawGraph (juce::Graphics& g) { drawSignal (g, 0.0f, 1.0f); }

    /** Draws the signal with lo and hi (either way round) at the bottom and top; a zero range counts as 1. */
    void drawSignal (juce::Graphics& g, float lo, float hi);

protected:
    const SignalHistory* history;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputSignalGraph)
};
