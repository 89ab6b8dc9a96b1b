#pragma once

#include "devices/Device.h"
#include "ui/devices/ConnectionStatisticGraph.h"
#include "ui/look/Labels.h"

#include <array>
#include <memory>

class Engine;

/**
    The connection analysis window of one device: rolling graphs of its packet
    rates, packet-interval jitter and packet-sequence divergence with one zoom,
    repainted twice a second, and an export of the whole history as CSV.

    It reads the device's analyser on the message thread. Given the device, it
    stops reading once the device is gone and closes its window.
*/
class ConnectionAnalysisComponent : public juce::Component,
                                    private juce::Timer
{
public:
    /** Its export asks and answers through the engine's file choosers and alerts. */
    ConnectionAnalysisComponent (Engine& engine, ConnectionAnalyser& analyser, std::weak_ptr<Device> device = {});
    ~ConnectionAnalysisComponent() override;

    void resized() override;
    void paint (juce::Graphics& g) override;

    /** Asks for a folder and writes the analyser's CSV file there; cancelling writes nothing. */
    void exportData();

    /** Opens the window of the device's analyser, titled "Connection Info - <device name>". */
    static void openFor (Device& device, ConnectionAnalyser& analyser);

    juce::Slider& getZoomSlider() noexcept { return zoomSlider; }
    juce::TextButton& getExportButton() noexcept { return exportButton; }
    ConnectionStatisticGraph& getGraph (int index) { return *graphs[(size_t) index]; }

    static constexpr int defaultWidth = 1000, defaultHeight = 600;

private:
    void timerCallback() override;
    bool isDeviceGone() const;

    Engine& engine;
    ConnectionAnalyser& analyser;
    std::weak_ptr<Device> device;
    const bool watchesDevice;
    juce::Slider zoomSlider;
    juce::TextButton exportButton { "Export..." };
    std::array<std::unique_ptr<ConnectionStatisticGraph>, 3> graphs;
    PanelLabel zoomLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionAnalysisComponent)
};
