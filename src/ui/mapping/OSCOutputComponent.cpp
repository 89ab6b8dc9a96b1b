/*
 * Edits one OSC output node at a time, and can be pointed at another. setOutputTree() moves the
 * listener and binds the controls to the new node, so typing and toggling write to it directly.
 * The destination chooser is the exception: it is filled in by hand and writes through its own
 * callback. The output type decides in resized() which rows are visible, so a change of type runs
 * the layout again.
 */
#include "ui/mapping/OSCOutputComponent.h"

#include "core/ModelIDs.h"
#include "model/UndoController.h"
#include "outputs/OscDestinationManager.h"
#include "outputs/OscOutputDevice.h"
#include "outputs/OutputIDs.h"
#include "ui/ApplicationCommands.h"
#include "ui/OscPorts.h"
#include "ui/look/Styles.h"
#include "ui/look/Tooltips.h"

namespace
{
// The chooser's selected id is bound to the node's OscOutputType, so these numbers are what the
// node stores. resized() compares them with the OscOutputDevice constants, and the two sets must
// agree.
constexpr int manualItemId = 1, destinationItemId = 2;
} // namespace

OSCOutputComponent::OSCOutputComponent (Engine& engineToUse)
    : engine (engineToUse),
      editButton ("edit_24px", 0.5f, StyleNames::buttonPrimary)
{
    // The texts and numbers given to the controls here last only until setOutputTree() binds them
    // to a node, and they are not written to it.
    addressBox.setText ("/message/1", juce::dontSendNotification);
    addressBox.setTooltip (Tooltips::getTooltip (96));
    addAndMakeVisible (addressBox);
    addressLabel.setText ("Address Pattern", juce::dontSendNotification);
    addressLabel.setTooltip (Tooltips::getTooltip (96));
    addAndMakeVisible (addressLabel);

    ipAddressBox.value = "127.0.0.1";
    ipAddressBox.label.setStyle (StyleNames::textBoxOutlined);
    ipAddressBox.label.setTooltip (Tooltips::getTooltip (97));
    addAndMakeVisible (ipAddressBox);
    ipAddressLabel.setText ("IP Address", juce::dontSendNotification);
    ipAddressLabel.setTooltip (Tooltips::getTooltip (97));
    addAndMakeVisible (ipAddressLabel);

    portBox.setRange (OscPorts::lowest, OscPorts::highest, {});
    portBox.setValue (9050);
    portBox.label.setTooltip (Tooltips::getTooltip (98));
    addAndMakeVisible (portBox);
    portLabel.setText ("Port", juce::dontSendNotification);
    portLabel.setTooltip (Tooltips::getTooltip (98));
    addAndMakeVisible (portLabel);

    destinationTypeLabel.setText ("Destination Type", juce::dontSendNotification);
    destinationTypeLabel.setTooltip (Tooltips::getTooltip (99));
    addAndMakeVisible (destinationTypeLabel);
    destinationTypeChooser.addItem ("Manual IP / Port", manualItemId);
    destinationTypeChooser.addItem ("OSC Destination", destinationItemId);
    destinationTypeChooser.setTooltip (Tooltips::getTooltip (99));
    addAndMakeVisible (destinationTypeChooser);

    destinationLabel.setText ("Destination", juce::dontSendNotification);
    destinationLabel.setTooltip (Tooltips::getTooltip (100));
    addAndMakeVisible (destinationLabel);

    editButton.hideBackground();
    editButton.setTooltip (Tooltips::getTooltip (100));
    editButton.setTitle ("Edit OSC Destinations");
    editButton.onClick = [] { ApplicationCommands::invokeAsync (ApplicationCommands::oscDestinations); };
    addAndMakeVisible (editButton);

    destinationChooser.setTooltip (Tooltips::getTooltip (100));
    destinationChooser.onChange = [this] { destinationChosen(); };
    addAndMakeVisible (destinationChooser);

    ignoreValueButton.setButtonText ("Ignore Value");
    ignoreValueButton.setClickingTogglesState (true);
    addAndMakeVisible (ignoreValueButton);

    valueTypeButton.setButtonText ("Float");
    valueTypeButton.setClickingTogglesState (true);
    // This fires for a change that comes through the bound node as well as for a click, so the
    // text is also right after another output is shown. On means Int.
    valueTypeButton.onStateChange = [this]
    { valueTypeButton.setButtonText (valueTypeButton.getToggleState() ? "Int" : "Float"); };
    addAndMakeVisible (valueTypeButton);
}

OSCOutputComponent::~OSCOutputComponent() { node.removeListener (this); }

void OSCOutputComponent::setOutputTree (juce::ValueTree newNode)
{
    // The listener comes off before the assignment, because a ValueTree that is assigned to keeps
    // its listeners and would report the switch to them as a redirection.
    node.removeListener (this);
    node = newNode;
    node.addListener (this);

    auto* undo = UndoController::getUndoManager (engine);
    // Every binding has to be renewed here: a control left out would go on editing the output
    // shown before.
    addressBox.getTextValue().referTo (node.getPropertyAsValue (IDs::AddressPattern, undo));
    ipAddressBox.value.referTo (node.getPropertyAsValue (IDs::IPAddress, undo));
    portBox.value.referTo (node.getPropertyAsValue (IDs::SendPort, undo));
    destinationTypeChooser.getSelectedIdAsValue().referTo (node.getPropertyAsValue (IDs::OscOutputType, undo));
    ignoreValueButton.getToggleStateValue().referTo (node.getPropertyAsValue (IDs::IgnoreReceivedValue, undo));
    valueTypeButton.getToggleStateValue().referTo (node.getPropertyAsValue (IDs::SendValueType, undo));

    // Only shown: the node changes when a person picks a destination, never because one is displayed. An
    // output without a destination shows none, rather than the one of the output shown before.
    const auto id = node[IDs::OscDestination].toString();
    // An output without an id does not ask the manager at all.
    const auto shownName =
        id.isNotEmpty() ? engine.service<OscDestinationManager>().getDestinationName (id) : juce::String();
    destinationChooser.setText (shownName, juce::dontSendNotification);

    // The new node may have another type, and so need other rows.
    resized();
}

// The type needs a new layout because row visibility is decided there. The other bound controls
// follow the node through their own values.
void OSCOutputComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    if (property == IDs::AddressPattern)
        addressBox.setText (node[IDs::AddressPattern].toString(), juce::dontSendNotification);
    else if (property == IDs::OscOutputType)
        resized();
}

void OSCOutputComponent::destinationChosen()
{
    // Item ids are the list index plus 1, so id 3 means child 2. With nothing selected the id is
    // 0, the index -1 and the child invalid, and the node is left alone.
    const auto destination = destinationChooser.getDestinationList().getChild (destinationChooser.getSelectedId() - 1);

    // The type test also covers the time before the first setOutputTree(), when the node is
    // invalid. The unique id is stored rather than the name, so the output still finds its
    // destination after a rename. Unlike edits in the bound controls, this choice leaves no undo
    // step.
    if (destination.isValid() && node.hasType (IDs::OSCOUTPUT))
        node.setProperty (IDs::OscDestination, destination[IDs::UniqueId].toString(), nullptr);
}

void OSCOutputComponent::resized()
{
    // The gap shrinks before the controls would start beyond the right edge: a width of 400 puts
    // them at x 110, and a width of 104 leaves a gap of 4 and puts them at 104.
    const auto width = getWidth();
    const auto labelWidth = juce::jmin (width, 100);
    const auto x = labelWidth + juce::jmin (width - labelWidth, 10);

    // Rows of 20 pixels, or what is left of the height.
    const auto place = [&] (juce::Component& label, juce::Component& control, int y, int controlWidth)
    {
        // In a component 110 high, the row at 100 gets 10 pixels; in one 90 high the difference is
        // negative and the row gets 0.
        const auto height = juce::jlimit (0, 20, getHeight() - y);
        label.setBounds (0, y, labelWidth, height);
        control.setBounds (x, y, controlWidth, height);
    };

    place (addressLabel, addressBox, 10, 220);
    place (destinationTypeLabel, destinationTypeChooser, 40, 150);

    // A type that is neither of the two hides both groups, leaving just the address and type rows
    // with the two toggle buttons.
    const auto type = (int) node[IDs::OscOutputType];
    const auto manual = type == OscOutputDevice::ownTarget;
    const auto named = type == OscOutputDevice::namedDestination;

    for (auto* c : std::initializer_list<juce::Component*> { &ipAddressLabel, &ipAddressBox, &portLabel, &portBox })
        c->setVisible (manual);

    for (auto* c : std::initializer_list<juce::Component*> { &destinationLabel, &destinationChooser, &editButton })
        c->setVisible (named);

    if (manual)
    {
        place (ipAddressLabel, ipAddressBox, 70, 150);
        place (portLabel, portBox, 100, 50);
    }
    else if (named)
    {
        place (destinationLabel, destinationChooser, 70, 150);
        // Placed from the chooser's right edge, so it has to come after the chooser's own bounds:
        // 110 + 150 + 10 puts it at x 270.
        editButton.setBounds (destinationChooser.getRight() + 10, 70, 13, 20);
    }

    // Both buttons hang on the type chooser, which has been placed by now. Its row is at 40, so
    // Ignore Value lands at 100, level with the port row but held to the right edge: in a width of
    // 400 it covers 310 to 390.
    ignoreValueButton.setBounds (width - 90, destinationTypeChooser.getY() + 60, 80, 20);
    valueTypeButton.setBounds (destinationTypeChooser.getRight() + 10, destinationTypeChooser.getY(), 60, 20);
}
