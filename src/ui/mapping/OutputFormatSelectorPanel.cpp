/*
 * Sets up a list box over the model, which passes the person's choices on to the output list.
 */
#include "ui/mapping/OutputFormatSelectorPanel.h"

OutputFormatSelectorPanel::OutputFormatSelectorPanel (OutputListComponent& outputList)
    : InspectorPanelComponent ("Output Type"),
      model (outputList)
{
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    listBox.setColour (juce::ListBox::textColourId, juce::Colours::white);
    listBox.setModel (&model);
    listBox.updateContent();
    listBox.repaint();
    addAndMakeVisible (listBox);
}

// The model is declared after the list box and so destroyed before it; detaching it first keeps
// the list box from holding a dangling pointer.
OutputFormatSelectorPanel::~OutputFormatSelectorPanel() { listBox.setModel (nullptr); }
