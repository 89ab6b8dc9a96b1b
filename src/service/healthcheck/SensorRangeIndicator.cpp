/*
 * Tracks the lowest and highest value seen and draws their difference as a bar. Each new value can
 * only widen the range until a double click resets it.
 */
#include "service/healthcheck/SensorRangeIndicator.h"

#include "ui/look/ThemeColours.h"

SensorRangeIndicator::SensorRangeIndicator (juce::Colour barColour) : colour (barColour) {}

void SensorRangeIndicator::reset() noexcept
{
    // Minimum above maximum: the first value then sets both.
    minimum = 1.0f;
    maximum = 0.0f;
}

void SensorRangeIndicator::addValue (float value)
{
    // Two separate tests, not an else: after a reset a first value of 0.4 must become both maximum
    // and minimum.
    if (value > maximum)
        maximum = value;

    if (value < minimum)
        minimum = value;

    repaint();
}

// Before the first value the difference is 0 - 1 = -1, which is shown as 0.
float SensorRangeIndicator::getRange() const noexcept { return juce::jmax (0.0f, maximum - minimum); }

void SensorRangeIndicator::paint (juce::Graphics& g)
{
    const auto range = getRange();
    g.fillAll (getThemedColour (26, 34));

    // A range of 0.25 in a height of 200 gives y = 150, so the bar fills the lowest 50 pixels.
    const auto y = (int) ((1.0f - range) * (float) getHeight());
    g.setColour (colour);
    g.fillRect (0, y, getWidth(), juce::jmax (0, getHeight() - y));

    g.setColour (juce::Colours::white);
    g.drawText (juce::String (range, 2), juce::Rectangle<int> (0, 10, getWidth(), 20), juce::Justification::centred,
                true);
}

void SensorRangeIndicator::mouseDoubleClick (const juce::MouseEvent&)
{
    reset();
    repaint();
}
