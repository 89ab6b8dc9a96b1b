#pragma once

#include "service/wifi/NetworkStrengthGraph.h"
#include "ui/look/Labels.h"

#include <atomic>
#include <memory>

class Engine;

/**
    The Wi-Fi Network Analyser window: the networks around the computer as a
    graph of signal strength over the channels of one band. A scanner thread
    of its own lists the networks every 5.2 seconds and hands each non-empty
    list to the message thread, which alone installs, reads and releases it.
*/
class WifiAnalyserComponent : public juce::Component,
                              private juce::Thread
{
public:
    /** Scans with the engine's Wi-Fi scanner. */
    explicit WifiAnalyserComponent (Engine& engine);
    ~WifiAnalyserComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The list shown; null until one arrives, and again after a band change. Message thread. */
    std::shared_ptr<const NetworkList> getNetworkList() const noexcept { return networkList; }
    bool isShowingFiveGHz() const noexcept { return showFiveGHz; }
    bool isScanPending() const noexcept { return scanPending.load(); }

    juce::ComboBox& getBandBox() noexcept { return bandBox; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    NetworkStrengthGraph& getGraph() noexcept { return graph; }
    PanelLabel& getChannelCaption() noexcept { return channelCaption; }

    /** One scan, on the scanner thread: a non-empty list goes to the message thread, an empty one is dropped. */
    void scanForWifiNetworks();

    static constexpr int scanIntervalTicks = 25, tickMs = 200;

private:
    void run() override;
    void bandChanged();

    WifiScanner& scanner; // the platform's own or a test's, either outliving the window

    juce::ComboBox bandBox;
    bool showFiveGHz = true;
    juce::Viewport viewport;
    NetworkStrengthGraph graph { *this };
    PanelLabel channelCaption;
    std::shared_ptr<const NetworkList> networkList;
    std::atomic<bool> scanPending { false };

    // Made here, on the message thread: the scanner copies it to post a list.
    const juce::Component::SafePointer<WifiAnalyserComponent> safeThis { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WifiAnalyserComponent)
};
