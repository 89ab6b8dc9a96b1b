#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The contents of one sidebar panel: its title, what the header's add button does, and arrangement changes. */
class SidebarPanelComponentChild : public juce::Component
{
public:
    virtual void addButtonClicked() {}
    virtual void currentArrangementChanged (juce::ValueTree /*newArrangement*/) {}
    virtual juce::String getPanelTitle() = 0;
};
