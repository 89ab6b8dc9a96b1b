#pragma once

#include "ui/look/IPAddressLabel.h"
#include "ui/look/IconButton.h"
#include "ui/look/Labels.h"
#include "ui/look/NumberBox.h"
#include "ui/look/TextBox.h"
#include "ui/mapping/OscDestinationComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class Engine;

/**
    The editor of one OSC output of a mapping output: its address pattern,
    where the message goes (an IP address and port typed in, or one of the
    application's named destinations, which the pencil button opens for
    editing), and whether the value is left out or sent as an integer. Every
    edit is a property of the bound OSCOUTPUT node; the editor keeps only a
    copy of the node.
*/
class OSCOutputComponent : public juce::Component,
                           public juce::ValueTree::Listener
{
public:
    /** Edits OSC outputs, naming the engine's destinations. */
    explicit OSCOutputComponent (Engine& engine);
    ~OSCOutputComponent() override;

    /** Binds the editor to an OSCOUTPUT node; also for the node already shown. */
    void setOutputTree (juce::ValueTree node);

    void resized() override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    // What tests drive, as a person would through the controls.
    TextBox& getAddressBox() noexcept { return addressBox; }
    IPAddressLabel<TextBox>& getIPAddressBox() noexcept { return ipAddressBox; }
    IntegerNumberBox& getPortBox() noexcept { return portBox; }
    juce::ComboBox& getDestinationTypeChooser() noexcept { return destinationTypeChooser; }
    OscDestinationComboBox& getDestinationChooser() noexcept { return destinationChooser; }
    juce::Button& getEditButton() noexcept { return editButton; }
    juce::TextButton& getIgnoreValueButton() noexcept { return ignoreValueButton; }
    juce::TextButton& getValueTypeButton() noexcept { return valueTypeButton; }
    PanelLabel& getIPAddressLabel() noexcept { return ipAddressLabel; }
    PanelLabel& getPortLabel() noexcept { return portLabel; }
    PanelLabel& getDestinationLabel() noexcept { return destinationLabel; }

private:
    Engine& engine;

    void destinationChosen();

    TextBox addressBox { StyleNames::textBoxOutlined };
    PanelLabel addressLabel;
    IPAddressLabel<TextBox> ipAddressBox;
    PanelLabel ipAddressLabel;
    IntegerNumberBox portBox;
    PanelLabel portLabel;
    juce::ComboBox destinationTypeChooser;
    PanelLabel destinationTypeLabel;
    OscDestinationComboBox destinationChooser { engine };
    PanelLabel destinationLabel;
    juce::ValueTree node;
    IconButton editButton;
    juce::TextButton ignoreValueButton, valueTypeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCOutputComponent)
};
