/*
 * Binds the header of a MIDI input's inspector page to the device's tree: name, power button and
 * port chooser refer to its properties, so an edit on the page is a change in the tree.
 */
#include "ui/devices/MidiInterfaceInspectorComponent.h"

#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "devices/other/MidiInterface.h"

MidiInterfaceInspectorComponent::MidiInterfaceInspectorComponent (MidiInterface& deviceToShow)
    : InspectorComponent (deviceToShow.getIconName()),
      midiInterface (deviceToShow),
      portChooser (deviceToShow.getDeviceManager().getEngine())
{
    // A copied ValueTree still refers to the same node, so the bindings outlast this local.
    auto tree = midiInterface.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    // The port is a device setting, not an undoable edit; the device switches to a newly chosen port at once.
    portChooser.value.referTo (tree.getPropertyAsValue (IDs::MidiDeviceName, nullptr));
    addAndMakeVisible (portChooser);

    portLabel.setText ("MIDI Device:", juce::dontSendNotification);
    portLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (portLabel);
}

void MidiInterfaceInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // Laid out from the right, the chooser first, so in a narrow header the label gives way: at a
    // width of 200 they get 150 and 50.
    portChooser.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), portChooserWidth)));
    portLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), portLabelWidth)));
}
