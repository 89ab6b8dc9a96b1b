/*
 * Shows one device's connection history as three stacked graphs, with a zoom slider above them and
 * a button that exports the data. The constructor hands the slider's value object to the graphs,
 * so that they share one zoom, and a timer repaints them every half second. The analyser is held
 * by plain reference, so once a watched device has gone the timer, the graphs' check and the
 * export's answer each stop short of it. Collapsing a graph comes back here through resized(),
 * which divides the height anew.
 */
#include "ui/devices/ConnectionAnalysisComponent.h"

#include "core/Alerts.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "model/ProjectFiles.h"
#include "ui/DialogWindowManager.h"
#include "ui/FileChoosers.h"
#include "ui/UserInterfaceServices.h"
#include "ui/look/PanelDrawing.h"

namespace
{
constexpr int margin = 20, rowHeight = 20, graphGap = 20;
}

// watchesDevice is worked out from the device member, not the moved-from parameter, so device has
// to stay declared before it in the class.
ConnectionAnalysisComponent::ConnectionAnalysisComponent (Engine& engineToUse, ConnectionAnalyser& analyserToShow,
                                                          std::weak_ptr<Device> owner)
    : engine (engineToUse),
      analyser (analyserToShow),
      device (std::move (owner)),
      watchesDevice (! device.expired())
{
    zoomSlider.setSliderStyle (juce::Slider::LinearBar);
    zoomSlider.setRange (50.0, 300.0, 0.0);
    zoomSlider.setValue (100.0, juce::sendNotificationAsync);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    zoomSlider.setTextValueSuffix ("%");
    zoomSlider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (zoomSlider);

    zoomLabel.setText ("Zoom", juce::dontSendNotification);
    zoomLabel.setBorderSize ({}); // the caption's 40 pixels hold the word whole
    addAndMakeVisible (zoomLabel);

    exportButton.onClick = [this] { exportData(); };
    addAndMakeVisible (exportButton);

    auto& zoomValue = zoomSlider.getValueObject();

    for (int i = 0; i < 3; ++i)
    {
        graphs[(size_t) i] = std::make_unique<ConnectionStatisticGraph> (analyser, (ConnectionMetricId) i, zoomValue);
        // Only the first graph starts open. This runs before the graph has a parent:
        // setCollapsed() calls the parent's resized(), which would meet the empty pointers of the
        // graphs not yet made.
        graphs[(size_t) i]->setCollapsed (i != 0);
        graphs[(size_t) i]->setAnalyserCheck ([this] { return ! isDeviceGone(); });
        addAndMakeVisible (*graphs[(size_t) i]);
    }

    startTimer (500);
    // Comes last because it triggers resized(), which reads the graphs through their pointers.
    setSize (defaultWidth, defaultHeight);
}

ConnectionAnalysisComponent::~ConnectionAnalysisComponent() { stopTimer(); }

// Without an owner at construction there is nothing to watch, so the device never counts as gone
// and the caller must keep the analyser alive.
bool ConnectionAnalysisComponent::isDeviceGone() const { return watchesDevice && device.expired(); }

void ConnectionAnalysisComponent::timerCallback()
{
    if (isDeviceGone())
    {
        // The analyser went with its device: nothing may read it any more.
        stopTimer();

        for (auto& graph : graphs)
            graph->setVisible (false);

        closeEnclosingDialog (*this, 0);
        return;
    }

    for (auto& graph : graphs)
        graph->repaint();
}

void ConnectionAnalysisComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanelOnBackground (g, area, false, {}, {});
}

void ConnectionAnalysisComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    const auto contentWidth = juce::jmax (0, w - 2 * margin);
    const auto contentHeight = juce::jmax (0, h - 2 * margin);

    exportButton.setBounds (margin + contentWidth - 80, margin, 80, rowHeight);
    zoomLabel.setBounds (margin, margin, 40, rowHeight);
    zoomSlider.setBounds (70, margin, juce::jlimit (0, 200, contentWidth - 50), rowHeight);

    int numCollapsed = 0;

    for (auto& graph : graphs)
        numCollapsed += graph->isCollapsed() ? 1 : 0;

    const auto numGraphs = (int) graphs.size();
    const auto numExpanded = numGraphs - numCollapsed;
    const auto remaining = contentHeight - (rowHeight + graphGap);
    // At 1000 by 600 with two graphs collapsed, 520 pixels remain below the top row; less two gaps
    // of 20 and two collapsed heights of 40, the open graph gets 400. With none collapsed each
    // gets (520 - 40) / 3 = 160.
    const auto expandedHeight = numExpanded > 0
                                    ? juce::jmax (0, (remaining - graphGap * (numGraphs - 1) -
                                                      ConnectionStatisticGraph::collapsedHeight * numCollapsed) /
                                                         numExpanded)
                                    : 0;

    auto y = margin + rowHeight + graphGap;

    for (auto& graph : graphs)
    {
        const auto height = graph->isCollapsed() ? ConnectionStatisticGraph::collapsedHeight : expandedHeight;
        graph->setBounds (margin, y, contentWidth, height);
        y += height + graphGap;
    }
}

void ConnectionAnalysisComponent::exportData()
{
    FileChooserSpec spec;
    spec.title = "Please select where you would like to save the data...";
    spec.initialLocation = getDefaultProjectFolder (engine);
    spec.wildcard = "*";
    spec.choosingFolder = true;

    // The answer may come after the window has closed, so the callback holds a pointer that turns
    // null with the component.
    juce::Component::SafePointer<ConnectionAnalysisComponent> safeThis (this);

    FileChoosers::of (engine).choose (
        spec,
        [safeThis] (const juce::File& folder)
        {
            // The null test has to come first, since the last test calls into the component. An
            // empty file means the chooser was cancelled.
            if (safeThis == nullptr || folder == juce::File() || safeThis->isDeviceGone())
                return;

            const auto result = safeThis->analyser.exportCsv (folder);

            if (result.failed())
                safeThis->engine.getAlerts().show (
                    { "Export Connection Data", result.getErrorMessage(), AlertSpec::Icon::warning, { { "OK", 0 } } },
                    nullptr);
        });
}

void ConnectionAnalysisComponent::openFor (Device& device, ConnectionAnalyser& analyser)
{
    // The device should be owned by a shared_ptr: otherwise weak_from_this() is empty and the
    // window would not watch for its end.
    auto& engine = device.getDeviceManager().getEngine();
    const auto title = "Connection Info - " + device.getTree()[IDs::UserDeviceName].toString();
    UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
        title, new ConnectionAnalysisComponent (engine, analyser, device.weak_from_this()));
}
