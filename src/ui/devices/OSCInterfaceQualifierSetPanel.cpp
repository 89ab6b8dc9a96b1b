/*
 * Turns an index into an item name and draws it. The names are read when the input is set and
 * again when its QualifierSetItemNames property changes; the drawn text is worked out only when an
 * index arrives.
 */
#include "ui/devices/OSCInterfaceQualifierSetPanel.h"

#include "devices/other/OSCInput.h"
#include "devices/other/OscInterfaceIDs.h"

// Spelled as the program has always shown it.
OSCInterfaceQualifierSetPanel::OSCInterfaceQualifierSetPanel() : InspectorPanelComponent ("Qualifer Set") {}

OSCInterfaceQualifierSetPanel::~OSCInterfaceQualifierSetPanel() { inputTree.removeListener (this); }

void OSCInterfaceQualifierSetPanel::setInputTree (const juce::ValueTree& input)
{
    inputTree.removeListener (this);
    inputTree = input;
    inputTree.addListener (this);
    readItemNames();
}

void OSCInterfaceQualifierSetPanel::readItemNames()
{
    // An invalid tree empties the list, after which any index shows "-".
    itemNames = inputTree.isValid() ? OSCInput::splitItemNames (inputTree[IDs::QualifierSetItemNames].toString())
                                    : juce::StringArray();
}

void OSCInterfaceQualifierSetPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == inputTree && property == IDs::QualifierSetItemNames)
        readItemNames();
}

void OSCInterfaceQualifierSetPanel::setCurrentItem (int index)
{
    // With the names "A" and "B", index 1 gives "B", while 2 and -1 give "-".
    currentItemText = juce::isPositiveAndBelow (index, itemNames.size()) ? itemNames[index] : juce::String ("-");
    repaint();
}

void OSCInterfaceQualifierSetPanel::paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea)
{
    g.setColour (juce::Colours::white);
    g.drawFittedText (currentItemText, contentArea, juce::Justification::centred, 1, 1.0f);
}
