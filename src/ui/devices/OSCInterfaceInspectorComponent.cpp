/*
 * Joins the device's tree, its live input values and the panels into one page. Choosing a row in
 * the input panel leads to showInput, which sets the identifier that the update callbacks compare
 * against before they pass a value to a display. The InputType of the chosen node decides which
 * live display shouldShowPanel lets through. When the device announces new inputs through its
 * tree, a reset of the input listeners is requested, and they are subscribed again from the tree's
 * nodes.
 */
#include "ui/devices/OSCInterfaceInspectorComponent.h"

#include "devices/other/OSCInterface.h"
#include "devices/other/OscInterfaceIDs.h"
#include "ui/OscPorts.h"
#include "ui/look/Styles.h"

OSCInterfaceInspectorComponent::OSCInterfaceInspectorComponent (OSCInterface& deviceToInspect)
    : InspectorComponent (deviceToInspect.getIconName()),
      DeviceInputMessageThreadReceiver (deviceToInspect),
      device (deviceToInspect),
      deviceTree (deviceToInspect.getTree())
{
    inputPanel = addPanel<OSCInterfaceInputPanel> (deviceToInspect.getDeviceManager(), deviceTree);
    detailsPanel = addPanel<OSCInputDetailsPanel>();
    movementPanel = addPanel<OSCInterfaceMovementPanel>();
    qualifierPanel = addPanel<OSCInterfaceQualifierPanel>();
    eventPanel = addPanel<OSCInterfaceEventPanel>();
    qualifierSetPanel = addPanel<OSCInterfaceQualifierSetPanel>();

    inputPanel->onInputSelected = [this] (const juce::ValueTree& input) { showInput (input); };

    setTitleValue (deviceTree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (deviceTree.getPropertyAsValue (IDs::Mute, nullptr));

    setComponentStyle (addInputButton, StyleNames::buttonSecondary);
    addInputButton.setButtonText ("+ input");
    addInputButton.setClickingTogglesState (false);
    addAndMakeVisible (addInputButton);
    addInputButton.onClick = [this] { device.addOscInput(); };

    // Only a port the program may listen on is taken; what a project already stores stays as it is.
    portBox.setRange (OscPorts::lowest, OscPorts::highest, {});
    portBox.value.referTo (deviceTree.getPropertyAsValue (IDs::ReceivePort, nullptr));
    addAndMakeVisible (portBox);

    portLabel.setText ("Port:", juce::dontSendNotification);
    portLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (portLabel);

    // Listening starts last, since the callbacks dereference the panels created above. A listener
    // on deviceTree also hears changes in the nodes below it, which valueTreePropertyChanged
    // relies on for OSCINPUT nodes.
    deviceTree.addListener (this);
    addInputListeners();
    startReceiving();
}

OSCInterfaceInspectorComponent::~OSCInterfaceInspectorComponent()
{
    // Done while the panels still exist: the update callbacks use them, and members are destroyed
    // only after this body.
    stopReceiving();
    deviceTree.removeListener (this);
}

void OSCInterfaceInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // In an area 400 wide the button takes 0 to 55, the port box 350 to 400, the gap 347 to 350
    // and the label 287 to 347.
    addInputButton.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), addButtonWidth)));
    portBox.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), portBoxWidth)));
    area.removeFromRight (juce::jmin (area.getWidth(), portGap));
    portLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), portLabelWidth)));
}

bool OSCInterfaceInspectorComponent::shouldShowPanel (std::shared_ptr<InspectorPanelComponent> panel)
{
    if (panel == inputPanel || panel == detailsPanel)
        return true;

    const auto& shown = inputPanel->selectedInputTree;

    if (! shown.isValid())
        return false;

    // A node without an InputType reads as 0 and gets no live display.
    switch ((int) shown[IDs::InputType])
    {
        case 3: return panel == movementPanel;
        case 2: return panel == qualifierPanel;
        case 1: return panel == eventPanel;
        case 4: return panel == qualifierSetPanel;
        default: return false;
    }
}

void OSCInterfaceInspectorComponent::showInput (const juce::ValueTree& input)
{
    // From here on, updates are matched to the new input. The movement history is cleared next
    // because its samples belong to the input shown before.
    selectedInputIdentifier = input[IDs::Identifier].toString();
    movementPanel->resetSignalHistory();
    detailsPanel->setInputTree (input);
    qualifierSetPanel->setInputTree (input);
    resized();
}

void OSCInterfaceInspectorComponent::addInputListeners()
{
    // Input nodes are the grandchildren of deviceTree, below containers such as OSCINPUTSET; a
    // node with an empty identifier is passed over.
    for (const auto& child : deviceTree)
        for (const auto& node : child)
            if (const auto identifier = node[IDs::Identifier].toString(); identifier.isNotEmpty())
                addInputListener (identifier);
}

void OSCInterfaceInspectorComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (IDs::OSCINPUT) && property == IDs::InputType)
        resized();
    else if (tree == deviceTree && property == IDs::DeviceInputsUpdated)
        requestResetOfListeners();
}

void OSCInterfaceInspectorComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    detailsPanel->setInputTree ({});

    // An input that is gone shows no live display either.
    if (! inputPanel->selectedInputTree.isAChildOf (deviceTree))
    {
        // The removed node is already detached when this callback runs, so isAChildOf, which
        // climbs through all parents, no longer finds deviceTree above it. The choice is dropped
        // before resized(), since shouldShowPanel reads it.
        inputPanel->selectedInputTree = {};
        resized();
    }
}

void OSCInterfaceInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    if (input == selectedInputIdentifier)
        movementPanel->pushValue (value);
}

void OSCInterfaceInspectorComponent::eventUpdate (const juce::Identifier& input, float value)
{
    if (input == selectedInputIdentifier)
        eventPanel->setEventValue (value);
}

void OSCInterfaceInspectorComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    if (input == selectedInputIdentifier)
        qualifierPanel->setState (value != 0);
}

void OSCInterfaceInspectorComponent::qualifierSetUpdate (const juce::Identifier& input, int index)
{
    if (input == selectedInputIdentifier)
        qualifierSetPanel->setCurrentItem (index);
}
