/*
 * Paints the panel's frame and title, then hands the subclass the area below; painting and layout
 * both take it from getContentArea, so they agree.
 */
#include "ui/InspectorPanelComponent.h"

#include "ui/look/PanelDrawing.h"

InspectorPanelComponent::InspectorPanelComponent (const juce::String& title) : panelTitle (title) {}

void InspectorPanelComponent::setPanelTitle (const juce::String& newTitle)
{
    panelTitle = newTitle;
    repaint();
}

juce::Rectangle<int> InspectorPanelComponent::getContentArea() const
{
    auto area = getLocalBounds();
    // A panel lower than the strip's 23 pixels gets an empty content area.
    area.removeFromTop (juce::jmin (getHeight(), 23));
    return area;
}

void InspectorPanelComponent::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    drawPanel (g, area, true, panelTitle, {});
    paintContent (g, getContentArea());
}

void InspectorPanelComponent::resized() { layoutContent (getContentArea()); }
