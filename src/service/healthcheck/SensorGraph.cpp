/*
 * Keeps a fixed ring of samples and draws its newest part as a line. addSample() overwrites the
 * oldest entry and moves writeIndex on, so writeIndex marks the oldest value between calls; both
 * readers count from it.
 */
#include "service/healthcheck/SensorGraph.h"

#include "ui/look/ThemeColours.h"

SensorGraph::SensorGraph (const juce::String& name) : sensorName (name) { setInterceptsMouseClicks (false, false); }

void SensorGraph::addSample (float value)
{
    history[(size_t) writeIndex] = value;
    writeIndex = (writeIndex + 1) % historySize;
    repaint();
}

void SensorGraph::resetSensorGraphHistory (float value)
{
    history.fill (value);
    writeIndex = 0;
    repaint();
}

std::vector<float> SensorGraph::getSamplesInTimeOrder() const
{
    std::vector<float> samples ((size_t) historySize);

    for (int k = 0; k < historySize; ++k)
        samples[(size_t) k] = history[(size_t) ((writeIndex + k) % historySize)];

    return samples;
}

void SensorGraph::paint (juce::Graphics& g)
{
    g.fillAll (getThemedColour (26, 34));
    g.setColour (juce::Colours::white);

    const auto width = getWidth();
    const auto height = (float) getHeight();
    const auto wrap = [] (int position) { return ((position % historySize) + historySize) % historySize; };

    for (int i = 1; i < width; ++i)
    {
        // The last step, i = width - 1, joins entries writeIndex + 998 and writeIndex + 999, the
        // two newest. With width 300 and writeIndex 0, i = 1 gives 700; a width of 1200 gives
        // -200, which wrap turns into 800.
        const auto a = wrap (writeIndex - width + 999 + i);
        const auto b = wrap (a + 1);
        g.drawLine ((float) (i - 1), (1.0f - history[(size_t) a]) * height, (float) i,
                    (1.0f - history[(size_t) b]) * height);
    }

    g.setColour (getThemedColour (30, 39));
    g.drawText (sensorName, juce::Rectangle<int> (10, 10, 200, 20), juce::Justification::centredLeft, true);
}
