/*
 * Builds a micro:bit's inspector page around the device's tree: the title, power button and model
 * chooser refer to its properties, so edits reach the tree without an undo step. Live input takes
 * another way: the update methods pass movements to the orientation panel and drum hits to the hit
 * panel. The board panel is handed the device and registers for its own inputs.
 */
#include "ui/devices/MicrobitInspectorComponent.h"

#include "devices/DeviceManager.h"
#include "devices/other/Microbit.h"
#include "devices/other/MicrobitIDs.h"
#include "ui/DialogWindowManager.h"
#include "ui/UserInterfaceServices.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/MicrobitPanelComponent.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/Tooltips.h"

MicrobitInspectorComponent::MicrobitInspectorComponent (Microbit& microbitToShow)
    : InspectorComponent (microbitToShow.getIconName()),
      DeviceInputMessageThreadReceiver (microbitToShow),
      microbit (microbitToShow)
{
    // The panels must exist before startReceiving, as the update methods use their pointers
    // unchecked.
    boardPanel = addPanel<MicrobitPanelComponent> (microbit);
    orientationPanel = addOrientationPanel (microbitToShow.getClock());
    // Only the slap row: the board reports one kind of hit.
    drumHitPanel = addPanel<DrumHitPanelComponent> (microbitToShow.getClock(), false, false, true, true);

    auto tree = microbit.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    orientationPanel->getSetForwardsButton().onClick = [this] { microbit.setForwards(); };

    connectionInfoButton.setTooltip (Tooltips::getTooltip (4));
    connectionInfoButton.onClick = [this] { openConnectionInfo(); };
    addAndMakeVisible (connectionInfoButton);

    // The item ids are the values stored in MicrobitModel, so renumbering them would change what a
    // saved setting means.
    modelChooser.addItem ("Micro:bit V1", 1);
    modelChooser.addItem ("Micro:bit V2", 2);
    modelChooser.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (IDs::MicrobitModel, nullptr));
    addAndMakeVisible (modelChooser);

    modelLabel.setText ("Model:", juce::dontSendNotification);
    modelLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (modelLabel);

    // Pointers, because a braced list of the identifiers themselves would copy each one.
    for (auto* input : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw, &IDs::DrumHit })
        addInputListener (*input);

    startReceiving();
}

void MicrobitInspectorComponent::openConnectionInfo()
{
    // The window's content gets a weak pointer, which does not keep the device alive.
    auto& engine = microbit.getDeviceManager().getEngine();
    UserInterfaceServices::service<DialogWindowManager> (engine).openDialogWindow (
        connectionInfoTitle,
        new ConnectionAnalysisComponent (engine, microbit.getConnectionAnalyser(), microbit.weak_from_this()));
}

void MicrobitInspectorComponent::layoutHeaderContent (juce::Rectangle<int> header)
{
    // The button is a square at the right end; label and chooser then take up to 45 and 100 from
    // the left. In a header of 300 × 30 that leaves 125 free.
    const auto side = juce::jmin (header.getWidth(), header.getHeight());
    connectionInfoButton.setBounds (header.removeFromRight (side));
    modelLabel.setBounds (header.removeFromLeft (juce::jmin (header.getWidth(), 45)));
    modelChooser.setBounds (header.removeFromLeft (juce::jmin (header.getWidth(), 100)));
}

void MicrobitInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    orientationPanel->showOrientationInput (input, value);
}

void MicrobitInspectorComponent::eventUpdate (const juce::Identifier& input, float)
{
    // The event's value is ignored, so every hit flashes alike.
    if (input == IDs::DrumHit)
        drumHitPanel->flashSlapIndicator();
}
