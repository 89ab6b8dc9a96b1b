#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class DeviceManager;

/**
    A small view of an LED colour feedback output: a dot of the colour the
    output sends and the name of the device it goes to. It reads the output's
    tree whenever it is painted; the owner repaints it. An owner on a light
    tile sets the component property "always_black_text" to keep the name black.
*/
class LEDColourFeedbackSummaryComponent : public juce::Component
{
public:
    using ColourFunction = std::function<juce::Colour (juce::var)>;

    /**
        The function turns the output's OutputValue into the colour shown; each
        device and output kind brings its own. The device's name is looked up
        among the manager's devices, which outlive the view.
    */
    LEDColourFeedbackSummaryComponent (DeviceManager& devices, juce::ValueTree& outputTree,
                                       ColourFunction colourOfValue);

    void paint (juce::Graphics&) override;

    /**
        The name of the output's device, 12 points, left and vertically centred
        in the area; nothing when none of the devices has the output's DeviceUniqueId.
    */
    static void drawDeviceName (juce::Graphics&, const juce::Component& summary, const DeviceManager& devices,
                                const juce::ValueTree& outputTree, juce::Rectangle<int> area);

    /** A dot filled with the colour and outlined in opaque black. */
    static void drawDot (juce::Graphics&, juce::Rectangle<int> area, juce::Colour colour);

private:
    DeviceManager& devices;
    juce::ValueTree tree;
    ColourFunction colourFunction;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDColourFeedbackSummaryComponent)
};
