/*
 * Scans for Wi-Fi networks on a thread of its own and shows the result in a graph inside a
 * scrolling view. A scan's list is built on that thread, then posted to the message thread, which
 * stores it for the graph to fetch as it paints. scanPending spans both steps, so no new scan
 * starts while a list is still on its way.
 */
#include "service/wifi/WifiAnalyserComponent.h"

#include "core/Engine.h"
#include "ui/look/PanelDrawing.h"

WifiAnalyserComponent::WifiAnalyserComponent (Engine& engine)
    : juce::Thread ("WifiScannerThread"),
      scanner (engine.getPlatform<WifiScanner>())
{
    bandBox.addItem ("2.4 GHz", 1);
    bandBox.addItem ("5 GHz", 2);
    bandBox.setSelectedId (2, juce::dontSendNotification);
    bandBox.onChange = [this] { bandChanged(); };
    addAndMakeVisible (bandBox);

    // False leaves ownership here: the graph is a member, and the viewport must not delete it.
    viewport.setViewedComponent (&graph, false);
    viewport.setScrollBarsShown (false, false, false, true);
    addAndMakeVisible (viewport);

    channelCaption.setText ("Wi-Fi Channel", juce::dontSendNotification);
    channelCaption.setFont (juce::Font (16.0f, juce::Font::bold));
    channelCaption.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (channelCaption);

    setSize (1000, 600);
    startThread();
}

WifiAnalyserComponent::~WifiAnalyserComponent()
{
    signalThreadShouldExit();
    // Wakes the thread from its wait between ticks. The stop below has no time limit, so a scan
    // under way is waited for: the thread uses members that are destroyed after this body.
    notify();
    stopThread (-1);
    networkList = nullptr;
}

void WifiAnalyserComponent::bandChanged()
{
    showFiveGHz = bandBox.getSelectedId() == 2;
    // Without a list the graph shows its loading text until the next non-empty scan arrives.
    networkList = nullptr;
    repaint();
    resized();
}

void WifiAnalyserComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, true, "Wi-Fi Network Analyser", "wifi_24px");
}

void WifiAnalyserComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto boxWidth = juce::jmax (0, juce::jmin (w - 16, 100));
    bandBox.setBounds (w - 8 - boxWidth, 10, boxWidth, 20);

    const auto viewHeight = juce::jmax (0, juce::jmin (NetworkStrengthGraph::graphHeight, h - 50));
    viewport.setBounds (8, 40, juce::jmax (0, w - 16), viewHeight);

    const auto captionY = 40 + viewHeight + 10;
    channelCaption.setBounds (8, captionY, juce::jmax (0, w - 16), juce::jlimit (0, 20, h - captionY));
    graph.repaint();
}

void WifiAnalyserComponent::run()
{
    int countdown = 0;

    while (! threadShouldExit())
    {
        if (countdown > 0)
        {
            --countdown;
        }
        else
        {
            if (! scanPending.load())
                scanForWifiNetworks();

            // The pass that scans waits one tick and the 25 that count down wait one each, so
            // scans start 26 x 200 ms = 5.2 s apart, plus the time a scan takes.
            countdown = scanIntervalTicks;
        }

        wait (tickMs);
    }
}

void WifiAnalyserComponent::scanForWifiNetworks()
{
    scanPending = true;
    auto list = std::make_shared<const NetworkList> (scanner.scan());

    if (list->empty())
    {
        scanPending = false;
        return;
    }

    juce::MessageManager::callAsync (
        [target = safeThis, list]
        {
            // The window may have been deleted while the call was queued; the list then goes with
            // the call.
            if (auto* window = target.getComponent())
            {
                window->networkList = list;
                window->scanPending = false;
                window->repaint();
                window->resized();
            }
        });
}
