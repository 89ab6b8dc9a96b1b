#pragma once

#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OSCOutputComponent.h"

/**
    The "Settings" panel of the mapping output inspector: under a heading,
    the editor of the output the inspector last chose. It holds one editor
    per kind of output node, made once and bound to whichever output is
    shown; the others stay hidden. A Global Mute output has no settings.

    The scene switch, device feedback, system control and speech editors are
    empty places for now: those outputs show their heading and no controls.
*/
class OutputSettingsPanel : public InspectorPanelComponent
{
public:
    OutputSettingsPanel();

    /** Shows the output's editor under its heading; an empty tree or a Global Mute output leaves the panel empty. */
    void showOutput (juce::ValueTree output);

    int getPreferredWidth() override { return 360; }
    void layoutContent (juce::Rectangle<int> contentArea) override;
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}

    // What tests look at.
    juce::Component* getCurrentEditor() const noexcept { return currentEditor; }
    PanelLabel& getHeading() noexcept { return heading; }
    MIDIOutputComponent& getMidiEditor() noexcept { return midiEditor; }
    OSCOutputComponent& getOscEditor() noexcept { return oscEditor; }

private:
    juce::Component* currentEditor = nullptr;
    MIDIOutputComponent midiEditor;
    OSCOutputComponent oscEditor;
    juce::Component sceneSwitchEditor;
    juce::Component deviceFeedbackEditor;
    juce::Component globalMuteEditor; // a Global Mute output has no settings: never shown
    juce::Component systemControlEditor;
    juce::Component speechEditor;
    PanelLabel heading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSettingsPanel)
};
