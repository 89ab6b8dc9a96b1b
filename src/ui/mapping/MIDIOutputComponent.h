#pragma once

#include "ui/look/IconComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/MidiPortComboBox.h"
#include "ui/look/NumberBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The editor of one MIDI output of a mapping output: port, message type,
    channel, note or controller number and, for timed notes, the note length,
    with the standard name of the chosen number beside it. It holds no state
    of its own: every edit is a property of the bound MIDIOUTPUT node, and the
    layout follows the node's message type.
*/
class MIDIOutputComponent : public juce::Component,
                            public juce::ValueTree::Listener,
                            public juce::ComboBox::Listener,
                            public juce::SettableTooltipClient
{
public:
    /** Its port chooser lists the engine's ports; edits are the engine's undo steps. */
    explicit MIDIOutputComponent (Engine& engine);
    ~MIDIOutputComponent() override;

    /** Binds the editor to a MIDIOUTPUT node; also for the node already shown. */
    void setOutputTree (juce::ValueTree node);

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void comboBoxChanged (juce::ComboBox*) override;

    // What tests drive, as a person would through the controls.
    MidiOutputComboBox& getPortChooser() noexcept { return portChooser; }
    juce::ComboBox& getMessageTypeChooser() noexcept { return messageTypeChooser; }
    IntegerNumberBox& getChannelBox() noexcept { return channelBox; }
    IntegerNumberBox& getNumberBox() noexcept { return numberBox; }
    IntegerNumberBox& getNoteLengthBox() noexcept { return noteLengthBox; }
    PanelLabel& getNumberLabel() noexcept { return numberLabel; }
    PanelLabel& getNoteLengthLabel() noexcept { return noteLengthLabel; }
    RegularLabel& getDescriptionLabel() noexcept { return descriptionLabel; }
    IconComponent& getWarningIcon() noexcept { return warningIcon; }

private:
    void updateNumberDescription();

    Engine& engine;
    MidiOutputComboBox portChooser;
    juce::ComboBox messageTypeChooser;
    PanelLabel portLabel, messageTypeLabel, channelLabel, numberLabel, noteLengthLabel;
    IntegerNumberBox channelBox, numberBox, noteLengthBox;
    RegularLabel descriptionLabel;
    IconComponent warningIcon;
    juce::ValueTree node;
    int messageType = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MIDIOutputComponent)
};
