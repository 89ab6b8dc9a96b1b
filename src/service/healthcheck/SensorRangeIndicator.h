#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The bar beside a sensor's graph on the analysis page: the range the sensor
    has covered so far, grown from the bottom in the sensor's colour and
    written with two decimals. A double click starts it afresh.
*/
class SensorRangeIndicator final : public juce::Component
{
public:
    explicit SensorRangeIndicator (juce::Colour colour);

    void addValue (float value);

    /** The maximum minus the minimum seen, never below 0. */
    float getRange() const noexcept;

    juce::Colour getColour() const noexcept { return colour; }

    void paint (juce::Graphics&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void reset() noexcept;

    juce::Colour colour;
    float minimum = 1.0f, maximum = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SensorRangeIndicator)
};
