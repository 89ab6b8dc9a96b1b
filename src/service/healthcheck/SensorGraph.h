#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

/**
    One scrolling graph of a flex sensor on the health check's analysis page:
    the last 1000 values, one per pixel column with the newest at the right,
    0 at the bottom and 1 at the top, and the sensor's name. Clicks pass
    through it to the page.
*/
class SensorGraph final : public juce::Component
{
public:
    static constexpr int historySize = 1000;

    explicit SensorGraph (const juce::String& name);

    void addSample (float value);

    /** Sets every history entry to the value and starts writing at the first. */
    void resetSensorGraphHistory (float value);

    /** The history in time order, oldest first. */
    std::vector<float> getSamplesInTimeOrder() const;

    const juce::String& getSensorName() const noexcept { return sensorName; }

    void paint (juce::Graphics&) override;

private:
    int writeIndex = 0;
    std::array<float, historySize> history {};
    juce::String sensorName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SensorGraph)
};
