#pragma once

#include "ui/InspectorPanelComponent.h"

/**
    The panel of the OSC interface's inspector that shows which item of a
    qualifier set the last value chose, by its name, or "-" for a value
    that names no item.
*/
class OSCInterfaceQualifierSetPanel : public InspectorPanelComponent,
                                      public juce::ValueTree::Listener
{
public:
    OSCInterfaceQualifierSetPanel();
    ~OSCInterfaceQualifierSetPanel() override;

    /** Follows this OSCINPUT node's item names from now on. */
    void setInputTree (const juce::ValueTree& input);

    /** Shows the name at that position of the item names, or "-". */
    void setCurrentItem (int index);

    const juce::StringArray& getItemNames() const noexcept { return itemNames; }
    const juce::String& getCurrentItemText() const noexcept { return currentItemText; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 350; }

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

private:
    void readItemNames();

    juce::ValueTree inputTree;
    juce::StringArray itemNames;
    juce::String currentItemText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceQualifierSetPanel)
};
