#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DeviceManager;

/**
    A small view of an LED gradient feedback output: a dot of each of its two
    colours and the name of the device it goes to. It reads the output's tree
    whenever it is painted; a value that is no gradient shows black dots.
*/
class LEDGradientFeedbackSummaryComponent : public juce::Component
{
public:
    /** The device's name is looked up among the manager's devices, which outlive the view. */
    LEDGradientFeedbackSummaryComponent (DeviceManager& devices, juce::ValueTree& outputTree);

    void paint (juce::Graphics&) override;

private:
    DeviceManager& devices;
    juce::ValueTree tree;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDGradientFeedbackSummaryComponent)
};
