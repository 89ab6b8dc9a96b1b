#pragma once

#include "ui/InputEventGraph.h"
#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"

class Engine;
class SignalMonitor;

/**
    The "Event" panel of a mapping input's inspector: the values its two send
    ports send when its combination fires, whether the event's velocity scales
    them, the mode that decides between them, and a graph of the events that
    arrive with the combination's threshold on it.
*/
class EventDisplayPanel : public InspectorPanelComponent,
                          public juce::Button::Listener,
                          public juce::ValueTree::Listener,
                          public juce::Timer
{
public:
    /** The graph shows the event values in the monitor (the engine's), which outlives the panel; edits are the
        engine's undo steps. */
    EventDisplayPanel (Engine& engine, juce::ValueTree& mappingInput, SignalMonitor& signalMonitor);
    ~EventDisplayPanel() override;

    /** Shows the mode's name (0 "Trigger", 1 "Toggle", 2 "Gate"; others keep the text) and lays the panel out. */
    void setToggleMode (int mode);

    void visibilityChanged() override;

    void paintContent (juce::Graphics& g, juce::Rectangle<int> contentArea) override;
    void layoutContent (juce::Rectangle<int> contentArea) override;
    int getPreferredWidth() override;

    void buttonClicked (juce::Button* button) override;

    void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int index) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}

    void timerCallback() override;

    static constexpr int timerIntervalMs = 50;

private:
    juce::ValueTree tree;
    SignalMonitor& monitor;

    FloatNumberBox outputValueBox, altOutputValueBox;
    juce::TextButton sendButton { "Send" }, altSendButton { "Send" };
    juce::TextButton velocityButton { "Velocity Sensitive" }, altVelocityButton { "Velocity Sensitive" };
    PanelLabel outputValueLabel, altOutputValueLabel;
    juce::TextButton modeButton;
    PanelLabel modeLabel;
    int currentMode = 0;
    InputEventGraph eventGraph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EventDisplayPanel)
};
