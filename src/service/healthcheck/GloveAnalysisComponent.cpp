/*
 * Collects flex sensor values into graphs and range bars, then passes them to the wizard before
 * the LED page. Values enter through movementUpdate, which finds the sensor by its input's
 * position in the wizard's list; that index is shared by inputs, graphs, range bars and colours.
 * startAnalysis has to be called before values flow, and it chooses between the count-down and the
 * Next button. Both of these ways out call storeResults first.
 */
#include "service/healthcheck/GloveAnalysisComponent.h"

#include "devices/Glove.h"
#include "service/healthcheck/GloveHealthcheckComponent.h"
#include "ui/look/ThemeColours.h"

const std::array<juce::Colour, 8> GloveAnalysisComponent::flexSensorColours {
    juce::Colour (0xff583927), juce::Colour (0xff008000), juce::Colour (0xffff0000), juce::Colour (0xff00bfff),
    juce::Colour (0xffffa500), juce::Colour (0xff800080), juce::Colour (0xffffff00), juce::Colour (0xff808080)
};

GloveAnalysisComponent::GloveAnalysisComponent (GloveHealthcheckComponent& wizardToFill, Glove& glove)
    : DeviceInputMessageThreadReceiver (glove),
      ClockTimer (glove.getClock()),
      wizard (wizardToFill)
{
    // Graphs and bars are appended in sensor order, which lets the rest of the class reach both
    // with the same index.
    for (int i = 0; i < GloveHealthcheckComponent::numFlexSensors; ++i)
    {
        auto graph = std::make_shared<SensorGraph> (GloveHealthcheckComponent::flexSensorDisplayNames[i]);
        addAndMakeVisible (*graph);
        graphs.push_back (std::move (graph));

        auto indicator = std::make_shared<SensorRangeIndicator> (flexSensorColours[(size_t) i]);
        addAndMakeVisible (*indicator);
        rangeIndicators.push_back (std::move (indicator));
    }

    for (const auto& input : GloveHealthcheckComponent::getFlexSensorInputs())
        addInputListener (input);

    progressBar.setColour (juce::ProgressBar::backgroundColourId, getThemedColour (23, 36));
    progressBar.setColour (juce::ProgressBar::foregroundColourId, getColourForId (ColourIds::accent));
    addAndMakeVisible (progressBar);

    instructionLabel.setText ("Open and close your hand around once per second", juce::dontSendNotification);
    instructionLabel.setFont (juce::Font (14.0f));
    instructionLabel.setJustificationType (juce::Justification::centredRight);
    instructionLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (instructionLabel);

    titleLabel.setText ("Flex Sensors", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    nextButton.onClick = [this]
    {
        storeResults();
        wizard.showPage (GloveHealthcheckComponent::ledTestPage);
    };
    addAndMakeVisible (nextButton);
}

// Timer and receiver are stopped before the members go, as both callbacks use the graphs and range
// bars.
GloveAnalysisComponent::~GloveAnalysisComponent()
{
    stopTimer();
    stopReceiving();
}

void GloveAnalysisComponent::startAnalysis (bool shouldBeTimed)
{
    timed = shouldBeTimed;
    // Sixty ticks of 333 ms make 19.98 seconds, the 20 seconds or so that a timed run lasts.
    countdownTicks = numCountdownTicks;
    ticksElapsed = 0;
    startReceiving();

    if (timed)
        startTimer (countdownIntervalMs);

    // The layout depends on the mode just set, and no change of size would trigger it.
    resized();
}

void GloveAnalysisComponent::timerCallback()
{
    ++ticksElapsed;
    // The progress bar holds a reference to this field and picks up the new value itself; tick 15
    // of 60 gives 0.25.
    progress = (double) ticksElapsed / (double) countdownTicks;

    if (ticksElapsed == countdownTicks)
    {
        // Timer and receiver stop before the results are stored, so the count-down cannot fire
        // again and no new values are drained into them.
        stopTimer();
        stopReceiving();
        storeResults();
        wizard.showPage (GloveHealthcheckComponent::ledTestPage);
    }
}

void GloveAnalysisComponent::movementUpdate (const juce::Identifier& input, float value)
{
    const auto& inputs = GloveHealthcheckComponent::getFlexSensorInputs();

    // An input that matches none of the flex sensors falls out of the loop and is ignored.
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        if (inputs[i] == input)
        {
            graphs[i]->addSample (value);
            rangeIndicators[i]->addValue (value);
            return;
        }
    }
}

void GloveAnalysisComponent::storeResults()
{
    for (size_t i = 0; i < graphs.size(); ++i)
        wizard.setSensorResult ((int) i, graphs[i]->getSamplesInTimeOrder(), rangeIndicators[i]->getRange());
}

void GloveAnalysisComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    // Screen coordinates are compared with screen bounds, so it does not matter which component
    // the event's own position is relative to.
    const auto position = event.getScreenPosition();

    for (auto& graph : graphs)
    {
        if (graph->getScreenBounds().contains (position))
        {
            // With a graph expanded, a hit on any graph returns to the full list. Hidden graphs
            // keep their old bounds and may match first, but the outcome is the same. The pointer
            // does not own the graph; the vector does.
            expandedGraph = expandedGraph != nullptr ? nullptr : graph.get();
            resized();
            return;
        }
    }

    // Untimed, a double click beside the graphs leaves the page without storing anything.
    if (! timed)
        wizard.showPage (GloveHealthcheckComponent::ledTestPage);
}

void GloveAnalysisComponent::resized()
{
    auto content = getLocalBounds().reduced (10);

    progressBar.setBounds (content.removeFromBottom (20));
    content.removeFromBottom (10);

    auto header = content.removeFromTop (20);

    if (timed)
    {
        // Empty bounds take the button out of reach in timed mode, where the count-down moves on.
        nextButton.setBounds ({});
        instructionLabel.setBounds (header.removeFromRight (400));
    }
    else
    {
        // Taken from the right edge first, so the instruction ends up to the left of the button
        // and the title gets what remains.
        nextButton.setBounds (header.removeFromRight (60));
        instructionLabel.setBounds (header.removeFromRight (400));
    }

    titleLabel.setBounds (header);
    content.removeFromTop (10);

    auto rangeColumn = content.removeFromRight (40);
    content.removeFromRight (10);
    auto graphColumn = content;

    if (expandedGraph != nullptr)
    {
        for (auto& graph : graphs)
            graph->setVisible (graph.get() == expandedGraph);

        expandedGraph->setBounds (graphColumn);
        return;
    }

    // The 70 pixels are the seven gaps of 10 between eight rows: a column 470 high gives rows of
    // 50. Too small a page gives 0 rather than a negative height.
    const auto rowHeight = juce::jmax (0, (graphColumn.getHeight() - 70) / 8);

    for (size_t i = 0; i < graphs.size(); ++i)
    {
        // Brings back the graphs that were hidden while one was expanded.
        graphs[i]->setVisible (true);
        graphs[i]->setBounds (graphColumn.removeFromTop (rowHeight));
        // Both columns are cut by the same heights and gaps, which keeps each bar level with its
        // graph.
        rangeIndicators[i]->setBounds (rangeColumn.removeFromTop (rowHeight));
        graphColumn.removeFromTop (10);
        rangeColumn.removeFromTop (10);
    }
}
