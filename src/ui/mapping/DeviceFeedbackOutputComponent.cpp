/*
 * Lets the user pick a device and one of its outputs for a feedback node, and embeds the editor
 * that the chosen output supplies. Choices in the two boxes are written to the node, while
 * listeners on the node and on the device list bring outside changes back into the boxes. Choices
 * have no effect until setOutputTree supplies a node of type DEVICEFEEDBACKOUTPUT. The boxes are
 * refilled without notification, so a refresh does not write the selection back to the node.
 */
#include "ui/mapping/DeviceFeedbackOutputComponent.h"

#include "core/ModelIDs.h"
#include "devices/DeviceIDs.h"
#include "devices/DeviceManager.h"
#include "engine/KorvelEngine.h"
#include "outputs/OutputIDs.h"
#include "ui/look/Tooltips.h"
#include "ui/mapping/DeviceOutputComponent.h"

namespace
{
constexpr auto noOutput = "NULL";

// A juce::Identifier must not be built from an empty string, so a missing or empty property
// becomes the null identifier.
juce::Identifier identifierOf (const juce::var& text)
{
    const auto s = text.toString();
    return s.isEmpty() ? juce::Identifier() : juce::Identifier (s);
}
} // namespace

std::shared_ptr<Device> DeviceFeedbackOutputComponent::findDevice (int id) const
{
    auto device = engine.devices().getDeviceWithUniqueId (id);

    // The manager lets go of a device only after its node has left the list: by then it is gone for the user.
    if (device != nullptr && ! device->getTree().isAChildOf (deviceList))
        return nullptr;

    return device;
}

DeviceFeedbackOutputComponent::DeviceFeedbackOutputComponent (KorvelEngine& engineToUse) : engine (engineToUse)
{
    deviceLabel.setText ("Device", juce::dontSendNotification);
    deviceLabel.setTooltip (Tooltips::getTooltip (23));
    deviceChooser.setTooltip (Tooltips::getTooltip (23));
    addAndMakeVisible (deviceLabel);

    outputLabel.setText ("Output", juce::dontSendNotification);
    outputLabel.setTooltip (Tooltips::getTooltip (24));
    outputChooser.setTooltip (Tooltips::getTooltip (24));
    addAndMakeVisible (outputLabel);

    addAndMakeVisible (deviceChooser);
    addAndMakeVisible (outputChooser);
    deviceChooser.addListener (this);
    outputChooser.addListener (this);

    deviceList = engine.devices().getDeviceManagerTree();
    deviceList.addListener (this);
}

DeviceFeedbackOutputComponent::~DeviceFeedbackOutputComponent()
{
    deviceList.removeListener (this);
    node.removeListener (this);
    deviceChooser.removeListener (this);
    outputChooser.removeListener (this);
    removeOutputEditor();
}

void DeviceFeedbackOutputComponent::setOutputTree (juce::ValueTree newNode)
{
    deviceChooser.clear (juce::dontSendNotification);
    outputChooser.clear (juce::dontSendNotification);
    // The listener comes off the old tree before the assignment, so later changes there no longer
    // reach this component.
    node.removeListener (this);
    node = newNode;
    node.addListener (this);
    refresh();
}

// Reloads both ids from the node, swaps the embedded editor for that of the matching output, then
// refills both boxes. Without a matching device or output no editor is shown.
void DeviceFeedbackOutputComponent::refresh()
{
    deviceId = (int) node.getProperty (IDs::DeviceUniqueId, -1);
    outputIdentifier = identifierOf (node[IDs::OutputIdentifier]);
    removeOutputEditor();

    if (auto device = findDevice (deviceId))
    {
        for (int i = 0; i < device->getNumOutputs(); ++i)
        {
            if (auto* output = device->getOutput (i); output->identifier == outputIdentifier)
            {
                shownEditor = output->getEditor();
                break;
            }
        }

        showOutputEditor();
    }

    refreshDeviceList();
    refreshOutputList();
    resized();
}

void DeviceFeedbackOutputComponent::refreshDeviceList()
{
    deviceChooser.clear (juce::dontSendNotification);
    int selected = -1;

    for (int i = 0; i < deviceList.getNumChildren(); ++i)
    {
        const auto device = deviceList.getChild (i);

        if ((int) device.getProperty (IDs::DeviceUniqueId, -1) == deviceId)
            selected = i;

        // Item ids are the child index plus one, because a ComboBox reserves 0 for no selection.
        // The third device gets id 3, and comboBoxChanged subtracts one to get back to index 2.
        // Skipping a nameless device leaves the other ids unchanged.
        if (const auto name = device[IDs::UserDeviceName].toString(); name.isNotEmpty())
            deviceChooser.addItem (name, i + 1);
    }

    // Without a match, selected is still -1, and id 0 leaves the box blank.
    deviceChooser.setSelectedId (selected + 1, juce::dontSendNotification);
}

void DeviceFeedbackOutputComponent::refreshOutputList()
{
    outputChooser.clear (juce::dontSendNotification);
    // Read again because the property callback can get here without going through refresh.
    outputIdentifier = identifierOf (node[IDs::OutputIdentifier]);
    int selected = -1;

    if (auto device = findDevice (deviceId))
    {
        for (int i = 0; i < device->getNumOutputs(); ++i)
        {
            auto* output = device->getOutput (i);

            if (output->displayName.isNotEmpty())
                outputChooser.addItem (output->displayName, i + 1);

            if (output->identifier == outputIdentifier)
                selected = i;
        }
    }

    outputChooser.setSelectedId (selected + 1, juce::dontSendNotification);
}

void DeviceFeedbackOutputComponent::showOutputEditor()
{
    if (shownEditor == nullptr)
        return;

    shownEditor->setNode (node);

    if (const auto value = node[IDs::OutputValue]; ! value.isVoid())
        shownEditor->displayOutputValue (value);

    // Adding the editor here also takes it away from any other component that is showing it.
    addAndMakeVisible (*shownEditor);
}

void DeviceFeedbackOutputComponent::removeOutputEditor()
{
    if (shownEditor == nullptr)
        return;

    // The editor is shared: another feedback editor may be showing it by now.
    if (shownEditor->getParentComponent() == this)
    {
        shownEditor->setVisible (false);
        removeChildComponent (shownEditor.get());
    }

    shownEditor = nullptr;
}

void DeviceFeedbackOutputComponent::comboBoxChanged (juce::ComboBox* chooser)
{
    if (! node.hasType (IDs::DEVICEFEEDBACKOUTPUT))
        return;

    if (chooser == &deviceChooser)
    {
        const auto device = deviceList.getChild (deviceChooser.getSelectedId() - 1);

        if (device.isValid())
        {
            if (const auto chosenId = (int) device.getProperty (IDs::DeviceUniqueId, -1); chosenId != deviceId)
            {
                // Both fields change before the node does, since setProperty calls the listeners
                // at once and refreshOutputList reads deviceId. Writing NULL over another
                // identifier also drops the old editor through valueTreePropertyChanged.
                deviceId = chosenId;
                outputIdentifier = noOutput;
                node.setProperty (IDs::OutputIdentifier, noOutput, nullptr);
            }

            node.setProperty (IDs::DeviceUniqueId, deviceId, nullptr);
        }
        else
        {
            deviceId = -1;
        }

        refreshOutputList();
    }
    else if (chooser == &outputChooser)
    {
        const auto position = outputChooser.getSelectedId() - 1;
        // Detach the old editor while shownEditor still points to it. The assignment below would
        // otherwise leave it behind as a child.
        removeOutputEditor();

        if (auto device = findDevice (deviceId); device == nullptr)
        {
            node.setProperty (IDs::OutputIdentifier, noOutput, nullptr);
        }
        else if (juce::isPositiveAndBelow (position, device->getNumOutputs()))
        {
            auto* output = device->getOutput (position);
            node.setProperty (IDs::OutputIdentifier, output->identifier.toString(), nullptr);
            // The clone keeps later changes to an array or object value from reaching the output's
            // default.
            node.setProperty (IDs::OutputValue, output->defaultValue.clone(), nullptr);
            shownEditor = output->getEditor();
        }

        showOutputEditor();
        resized();
    }
}

// Hears both the node and the device list, whose listener is also told of property changes in its
// child trees.
void DeviceFeedbackOutputComponent::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == node)
    {
        if (property == IDs::DeviceUniqueId)
            refreshOutputList();
        else if (property == IDs::Valid)
            refresh();
        else if (property == IDs::OutputIdentifier && node[property].toString() == noOutput)
            removeOutputEditor();
    }
    else if (tree.hasType (IDs::DEVICE) && property == IDs::DeviceAdded)
    {
        refresh();
    }
}

// The child has already left the list when this runs, so findDevice returns null for it and
// refresh drops its editor.
void DeviceFeedbackOutputComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == deviceList && child.hasType (IDs::DEVICE))
        refresh();
}

void DeviceFeedbackOutputComponent::resized()
{
    deviceChooser.setBounds (110, 10, 150, 20);
    deviceLabel.setBounds (0, 10, 100, 20);
    outputChooser.setBounds (110, 40, 150, 20);
    outputLabel.setBounds (0, 40, 100, 20);

    // An editor now held by another component is left alone, as its bounds belong to that parent.
    // A height of 50 would give -20, which jmax raises to 0.
    if (shownEditor != nullptr && shownEditor->getParentComponent() == this)
        shownEditor->setBounds (0, 70, getWidth(), juce::jmax (0, getHeight() - 70));
}
