#pragma once

#include "ui/InspectorComponent.h"
#include "ui/look/Labels.h"
#include "ui/look/MidiPortComboBox.h"

class MidiInterface;

/**
    The inspector page of a MIDI input device: its name, its power switch and
    the chooser of the MIDI input port it listens to. The page has no panels.
*/
class MidiInterfaceInspectorComponent final : public InspectorComponent
{
public:
    static constexpr int portChooserWidth = 150, portLabelWidth = 100;

    explicit MidiInterfaceInspectorComponent (MidiInterface& device);

    void layoutHeaderContent (juce::Rectangle<int> area) override;

    MidiInputComboBox& getPortChooser() noexcept { return portChooser; }
    juce::Label& getPortLabel() noexcept { return portLabel; }

private:
    MidiInterface& midiInterface;
    MidiInputComboBox portChooser;
    RegularLabel portLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiInterfaceInspectorComponent)
};
