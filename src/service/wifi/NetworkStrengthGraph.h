#pragma once

#include "platform/WifiScanner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <vector>

class WifiAnalyserComponent;

/** One scan's networks, shared read-only once handed to the window. */
using NetworkList = std::vector<WifiNetworkInfo>;

/**
    The Wi-Fi analyser's graph: the channels of the band shown along the
    bottom and each network as a triangle over its channel, as high as its
    signal is strong, in a colour kept per network name while the window lives.
*/
class NetworkStrengthGraph : public juce::Component
{
public:
    explicit NetworkStrengthGraph (WifiAnalyserComponent& owner);

    void paint (juce::Graphics& g) override;

    /** The colour of a network name, made and remembered the first time it is asked for. */
    juce::Colour getColourFor (const juce::String& ssid);

    /** Strength in percent of a signal level in dBm: -100 or weaker is 0, -50 or stronger 100. */
    static int strengthOf (int signalLevel) noexcept;

    struct ChannelColumn
    {
        int channel, x, width;
        int getCentre() const noexcept { return x + width / 2; }
    };

    /** The channels of a band, in order, each with its column on a graph of that width. */
    static std::vector<ChannelColumn> layOutChannels (bool fiveGHz, int width);

    const juce::ValueTree& getColourAssociations() const noexcept { return colourAssociations; }

    static constexpr int graphWidth = 2644, graphHeight = 500, columnWidth = 64;

private:
    WifiAnalyserComponent& owner;
    juce::ValueTree colourAssociations;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NetworkStrengthGraph)
};
