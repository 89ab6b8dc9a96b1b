#pragma once

#include "ui/InspectorPanelComponent.h"

/** The panel "Qualifier" of the OSC interface's inspector: a lamp that is lit while the shown input is on. */
class OSCInterfaceQualifierPanel : public InspectorPanelComponent
{
public:
    OSCInterfaceQualifierPanel() : InspectorPanelComponent ("Qualifier") {}

    /** Repaints only when the state changes. */
    void setState (bool isOn);
    bool getState() const noexcept { return state; }

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int>) override {}
    int getPreferredWidth() override { return 250; }

private:
    bool state = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCInterfaceQualifierPanel)
};
