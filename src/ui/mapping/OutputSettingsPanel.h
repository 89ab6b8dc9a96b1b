#pragma once

#include "engine/KorvelEngine.h" // its editors take it as the engine they edit in
#include "ui/InspectorPanelComponent.h"
#include "ui/look/Labels.h"
#include "ui/mapping/DeviceFeedbackOutputComponent.h"
#include "ui/mapping/MIDIOutputComponent.h"
#include "ui/mapping/OSCOutputComponent.h"
#include "ui/mapping/SceneSwitchOutputComponent.h"
#include "ui/mapping/SpeechOutputComponent.h"
#include "ui/mapping/SystemControlOutputComponent.h"

/**
    The "Settings" panel of the mapping output inspector: under a heading,
    the editor of the output the inspector last chose. It holds one editor
    per kind of output node, made once and bound to whichever output is
    shown; the others stay hidden. A Global Mute output has no settings.
*/
class OutputSettingsPanel : public InspectorPanelComponent
{
public:
    /** The editors of outputs of a scene of the engine. */
    explicit OutputSettingsPanel (KorvelEngine& engine);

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
    SceneSwitchOutputComponent& getSceneSwitchEditor() noexcept { return sceneSwitchEditor; }
    DeviceFeedbackOutputComponent& getDeviceFeedbackEditor() noexcept { return deviceFeedbackEditor; }
    SystemControlOutputComponent& getSystemControlEditor() noexcept { return systemControlEditor; }
    SpeechOutputComponent& getSpeechEditor() noexcept { return speechEditor; }

private:
    KorvelEngine& engine;

    juce::Component* currentEditor = nullptr;
    MIDIOutputComponent midiEditor { engine };
    OSCOutputComponent oscEditor { engine };
    SceneSwitchOutputComponent sceneSwitchEditor;
    DeviceFeedbackOutputComponent deviceFeedbackEditor { engine };
    juce::Component globalMuteEditor; // a Global Mute output has no settings: never shown
    SystemControlOutputComponent systemControlEditor { engine };
    SpeechOutputComponent speechEditor { engine };
    PanelLabel heading;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputSettingsPanel)
};
