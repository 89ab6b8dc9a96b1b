#include "ui/devices/OSCInterfaceMovementPanel.h"

OSCInterfaceMovementPanel::OSCInterfaceMovementPanel() : InspectorPanelComponent ("Movement")
{
    resetSignalHistory();
    addAndMakeVisible (graph);
}

void OSCInterfaceMovementPanel::layoutContent (juce::Rectangle<int> contentArea)
{
    graph.setBounds (contentArea.reduced (10));
}

void OSCInterfaceMovementPanel::visibilityChanged()
{
    // A hidden graph costs nothing: it is redrawn only while it can be seen.
    if (isVisible())
        graph.startTimer (repaintIntervalMs);
    else
        graph.stopTimer();
}
