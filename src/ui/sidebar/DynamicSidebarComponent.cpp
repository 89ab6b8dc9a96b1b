/*
 * Hosts the panel list in a viewport and passes a change of arrangement on to the contents of each
 * panel.
 */
#include "ui/sidebar/DynamicSidebarComponent.h"

DynamicSidebarComponent::DynamicSidebarComponent (KorvelEngine& engine) : panelList (engine)
{
    viewport.setViewedComponent (&panelList, false);
    viewport.setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (viewport);
}

// The list is destroyed before the viewport, so the viewport lets go of it first.
DynamicSidebarComponent::~DynamicSidebarComponent() { viewport.setViewedComponent (nullptr, false); }

void DynamicSidebarComponent::resized()
{
    panelList.resized();
    viewport.setBounds (getLocalBounds());
}

void DynamicSidebarComponent::currentArrangementChanged (const juce::ValueTree& arrangementTree)
{
    for (int i = 0; i < panelList.getNumPanels(); ++i)
        panelList.getPanel (i)->getContents().currentArrangementChanged (arrangementTree);
}
