/*
 * Puts the scrolling drop area into a titled inspector panel and passes everything on. A tree to
 * show or a drop made elsewhere goes straight to the drop area inside the viewport, and layout
 * gives the viewport the whole content area.
 */
#include "ui/mapping/InputCombinationPanel.h"

// An empty caption leaves the plain title "Inputs"; a caption of "Left" gives "Inputs (Left)".
InputCombinationPanel::InputCombinationPanel (KorvelEngine& engine, bool allowEvents, bool allowQualifiers,
                                              bool allowMovement, juce::String caption)
    : InspectorPanelComponent (caption.isEmpty() ? juce::String ("Inputs") : "Inputs (" + caption + ")"),
      allowsEvents (allowEvents),
      allowsQualifiers (allowQualifiers),
      allowsMovement (allowMovement),
      viewport (engine, allowEvents, allowQualifiers, allowMovement)
{
    addAndMakeVisible (viewport);
}

void InputCombinationPanel::setInputCombination (juce::ValueTree combination)
{
    getDropArea().setInputCombination (std::move (combination));
}

void InputCombinationPanel::itemDropped (const juce::DragAndDropTarget::SourceDetails& details)
{
    getDropArea().itemDropped (details);
}

void InputCombinationPanel::paintContent (juce::Graphics&, juce::Rectangle<int>) {}

void InputCombinationPanel::layoutContent (juce::Rectangle<int> contentArea) { viewport.setBounds (contentArea); }

int InputCombinationPanel::getPreferredWidth() { return 250; }
