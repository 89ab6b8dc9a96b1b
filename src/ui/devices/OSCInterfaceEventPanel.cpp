/*
 * Feeds the graph one value per timer tick, from construction on; of two values set within one
 * tick, only the later is drawn.
 */
#include "ui/devices/OSCInterfaceEventPanel.h"

OSCInterfaceEventPanel::OSCInterfaceEventPanel() : InspectorPanelComponent ("Event")
{
    addAndMakeVisible (graph);
    startTimer (tickIntervalMs);
}

void OSCInterfaceEventPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    graph.setBounds (contentArea.reduced (10));
}

void OSCInterfaceEventPanel::timerCallback()
{
    graph.pushValue (currentEventValue);
    graph.repaint();
    currentEventValue = 0.0f;
    repaint();
}
