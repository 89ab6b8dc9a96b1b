#pragma once

#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/look/TextBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

class Engine;

/**
    The editor of a speech output: the text to say, its volume and the voice,
    with the voice's locale beside it. Text and volume are bound to the node
    through the undo manager; the voice is written without it, and only when
    the user picks one.
*/
class SpeechOutputComponent : public juce::Component
{
public:
    /** Edits are the engine's undo steps. */
    explicit SpeechOutputComponent (Engine& engine);

    /** Binds the editor to a SPEECHOUTPUT node and shows its voice. */
    void setOutputTree (juce::ValueTree node);

    void resized() override;

    // What tests drive, as a person would through the controls.
    TextBox& getTextBox() noexcept { return textBox; }
    FloatNumberBox& getVolumeBox() noexcept { return volumeBox; }
    juce::ComboBox& getVoiceChooser() noexcept { return voiceChooser; }
    PanelLabel& getLocaleLabel() noexcept { return localeLabel; }

private:
    void showLocaleOf (const juce::String& voice);

    Engine& engine;
    juce::ValueTree node;
    std::unordered_map<juce::String, juce::String> localeOfVoice;
    PanelLabel textLabel;
    TextBox textBox { StyleNames::textBoxOutlined };
    PanelLabel volumeLabel;
    FloatNumberBox volumeBox;
    PanelLabel voiceLabel;
    juce::ComboBox voiceChooser;
    PanelLabel localeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpeechOutputComponent)
};
