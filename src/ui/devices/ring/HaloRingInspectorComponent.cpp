/*
 * Builds the inspector page of one ring and keeps its panels up to date. The constructor creates
 * the panels, ties the header's controls to properties of the ring's tree, names the inputs it
 * wants and starts receiving. From then on the receiver base calls back with values, which
 * movementUpdate and qualifierUpdate sort by identifier and hand to the panels.
 */
#include "ui/devices/ring/HaloRingInspectorComponent.h"

#include "devices/ring/HaloRingIDs.h"
#include "ui/DialogWindowManager.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/ring/HaloRingButtonsPanel.h"
#include "ui/devices/ring/HaloRingTapPanel.h"
#include "ui/look/Tooltips.h"

HaloRingInspectorComponent::HaloRingInspectorComponent (HaloRing& ringToShow)
    : InspectorComponent (ringToShow.getIconName()),
      DeviceInputMessageThreadReceiver (ringToShow),
      ring (ringToShow)
{
    orientationPanel = addOrientationPanel (ringToShow.getClock());
    buttonsPanel = addPanel<HaloRingButtonsPanel>();
    tapPanel = addPanel<HaloRingTapPanel> (ringToShow.getClock());

    auto tree = ring.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    connectionInfoButton.setTooltip (Tooltips::getTooltip (4));
    connectionInfoButton.onClick = [this] { openConnectionInfo(); };
    addAndMakeVisible (connectionInfoButton);

    // Sent only while the ring is connected.
    orientationPanel->getSetForwardsButton().onClick = [this] { ring.setForwards(); };

    handLabel.setText ("Hand", juce::dontSendNotification);
    handLabel.setJustificationType (juce::Justification::centredRight);
    // Its 35 pixels leave no room for the usual inset: only a small gap before the chooser.
    handLabel.setBorderSize ({ 0, 0, 0, 3 });
    addAndMakeVisible (handLabel);

    handChooser.addItem ("Left", 1);
    handChooser.addItem ("Right", 2);
    // The chooser shares the tree's value: a choice stores its item id, 1 for left or 2 for right,
    // and a change in the tree moves the chooser. New ids would change the meaning of values
    // already stored.
    handChooser.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (IDs::HandToUse, nullptr));
    addAndMakeVisible (handChooser);

    for (auto* input : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw, &IDs::TapSignal, &IDs::ButtonStateA, &IDs::ButtonStateB,
                         &IDs::ButtonStateC })
        addInputListener (*input);

    // Comes last, once the panels exist and the inputs are registered.
    startReceiving();
}

// Receiving ends here because the panels and the other members are destroyed right after this
// body.
HaloRingInspectorComponent::~HaloRingInspectorComponent() { stopReceiving(); }

void HaloRingInspectorComponent::openConnectionInfo()
{
    ConnectionAnalysisComponent::openFor (ring, ring.getConnectionAnalyser());
}

void HaloRingInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // In an area 200 by 30 at x 0 the button is 30 wide from 170, the chooser's slot runs from 105
    // to 165 and the label from 70 to 105.
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    const auto buttonHeight = area.getHeight() < 3 ? 0 : area.getHeight() - 2;
    const auto buttonTop = area.getY() + 1;

    connectionInfoButton.setBounds (area.removeFromRight (side).getX(), buttonTop, side, buttonHeight);
    area.removeFromRight (juce::jmin (area.getWidth(), 5));

    const auto slot = area.removeFromRight (juce::jmin (area.getWidth(), 60));
    handChooser.setBounds (slot.getX() + 1, buttonTop, juce::jmax (0, slot.getWidth() - 2), buttonHeight);

    handLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 35)));
}

void HaloRingInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    if (orientationPanel != nullptr)
    {
        orientationPanel->showOrientationInput (input, value);
    }

    if (tapPanel != nullptr && input == IDs::TapSignal)
        tapPanel->addTapSignal (value);
}

void HaloRingInspectorComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    if (buttonsPanel == nullptr)
        return;

    // The position in this array is the button number the panel is given: ButtonStateB with value
    // 1 calls setButtonState (1, true).
    const juce::Identifier* buttons[] = { &IDs::ButtonStateA, &IDs::ButtonStateB, &IDs::ButtonStateC };

    for (int i = 0; i < 3; ++i)
        if (input == *buttons[i])
            buttonsPanel->setButtonState (i, value != 0);
}
