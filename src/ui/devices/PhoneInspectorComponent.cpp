/*
 * Builds the inspector page of one phone and passes the phone's reports on to the display panels.
 * The constructor creates the panels, binds the name, the power switch and the chosen phone to
 * properties of the device's tree, registers for the inputs it wants and only then starts
 * receiving. After that, movements go to the orientation or sliders panel, events to the drum-hit
 * panel, and qualifiers to the buttons or pads panel.
 */
#include "ui/devices/PhoneInspectorComponent.h"

#include "devices/other/PhoneController.h"
#include "devices/other/PhoneIDs.h"
#include "ui/DialogWindowManager.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/PhonePanels.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/look/Tooltips.h"

namespace
{
// Turns an input's identifier back into its position within one family of inputs by asking
// identifierAt for 0 up to count - 1. The result is -1 when the input belongs to another family,
// so callers test for >= 0 before using it as an index.
template <typename Getter>
int indexIn (const juce::Identifier& input, int count, Getter identifierAt)
{
    for (int i = 0; i < count; ++i)
        if (identifierAt (i) == input)
            return i;

    return -1;
}
} // namespace

PhoneInspectorComponent::PhoneInspectorComponent (PhoneController& phoneToShow)
    : InspectorComponent (phoneToShow.getIconName()),
      DeviceInputMessageThreadReceiver (phoneToShow),
      phone (phoneToShow),
      selector (phoneToShow)
{
    orientationPanel = addOrientationPanel (phoneToShow.getClock());
    drumHitPanel = addPanel<DrumHitPanelComponent> (phoneToShow.getClock(), true, true, true, false);
    padsPanel = addPanel<PhonePadsPanelComponent>();
    slidersPanel = addPanel<PhoneSlidersPanelComponent>();
    buttonsPanel = addPanel<PhoneButtonsPanelComponent>();

    orientationPanel->getSetForwardsButton().onClick = [this] { phone.setForwards(); };
    drumHitPanel->usePhoneGlyphs();

    connectionInfoButton.setTooltip (Tooltips::getTooltip (4));
    connectionInfoButton.onClick = [this] { openConnectionInfo(); };
    addAndMakeVisible (connectionInfoButton);

    auto tree = phone.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    // The selector's values now share the tree's properties, so a choice made in its menu is
    // stored in the device without any further call from this page.
    selector.getNameValue().referTo (tree.getPropertyAsValue (IDs::ConnectedPhoneName, nullptr));
    selector.getIdValue().referTo (tree.getPropertyAsValue (IDs::ConnectedPhoneDeviceId, nullptr));
    addAndMakeVisible (selector);

    selectorLabel.setText ("Device:", juce::dontSendNotification);
    selectorLabel.setJustificationType (juce::Justification::centredRight);
    selectorLabel.setTooltip (Tooltips::getTooltip (45));
    addAndMakeVisible (selectorLabel);

    // These loops use the same counts and identifier getters as the lookups in the update
    // callbacks, so each input registered here can be mapped back to its slider, button or pad.
    for (int i = 0; i < PhoneController::numSliders; ++i)
        addInputListener (PhoneController::getSliderInput (i));

    for (int i = 0; i < PhoneController::numButtons; ++i)
        addInputListener (PhoneController::getButtonInput (i));

    for (int i = 0; i < PhoneController::numPads; ++i)
        addInputListener (PhoneController::getPadInput (i));

    for (auto* input : { &IDs::Pitch, &IDs::Roll, &IDs::Yaw, &IDs::DrumHitLeft, &IDs::DrumHitRight,
                         &IDs::WristFlickLeft, &IDs::WristFlickRight, &IDs::Slap })
        addInputListener (*input);

    // The sliders start where the phone left them.
    for (int i = 0; i < PhoneController::numSliders; ++i)
    {
        // A slider whose input is not found keeps the panel's initial value of 0.
        const auto index = phone.getIndexOfInput (PhoneController::getSliderInput (i));

        if (auto input = phone.getInput (index); index >= 0 && input != nullptr)
            slidersPanel->setSliderValue (i, input->getLastValue());
    }

    // Comes last, so that the panels exist and the sliders hold their starting values before
    // reports are handled.
    startReceiving();
}

PhoneInspectorComponent::~PhoneInspectorComponent() = default;

void PhoneInspectorComponent::openConnectionInfo()
{
    ConnectionAnalysisComponent::openFor (phone, phone.getConnectionAnalyser());
}

// Cuts the row from the left and gives the button what remains at the right, as a square. A 300 ×
// 30 header yields a label at 10 to 70, the selector at 70 to 170 and the button at 270 to 300; at
// 120 wide the selector shrinks to 50 and the button to nothing.
void PhoneInspectorComponent::layoutHeaderContent (juce::Rectangle<int> header)
{
    header.removeFromLeft (juce::jmin (header.getWidth(), 10));
    selectorLabel.setBounds (header.removeFromLeft (juce::jmin (header.getWidth(), 60)));
    selector.setBounds (header.removeFromLeft (juce::jmin (header.getWidth(), 100)));
    const auto side = juce::jmin (header.getWidth(), header.getHeight());
    connectionInfoButton.setBounds (header.removeFromRight (side));
}

// The orientation panel is asked first, and a true result means it has taken the value. What it
// declines is looked up among the sliders, and an input found in neither is dropped.
void PhoneInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    if (orientationPanel->showOrientationInput (input, value))
        return;

    if (const auto slider = indexIn (input, PhoneController::numSliders, PhoneController::getSliderInput);
             slider >= 0)
        slidersPanel->setSliderValue (slider, value);
}

// Left and right variants post the same command number, so the panel is not told which side was
// hit. The command is posted, so the panel handles it later from the message queue and not inside
// this call.
void PhoneInspectorComponent::eventUpdate (const juce::Identifier& input, float)
{
    // The phone's own strength is not shown: every hit flashes its marker.
    if (input == IDs::DrumHitLeft || input == IDs::DrumHitRight)
        drumHitPanel->postCommandMessage (0);
    else if (input == IDs::WristFlickLeft || input == IDs::WristFlickRight)
        drumHitPanel->postCommandMessage (1);
    else if (input == IDs::Slap)
        drumHitPanel->postCommandMessage (2);
}

// Any value other than 0 counts as pressed. Buttons are searched before pads, and an input in
// neither family changes nothing.
void PhoneInspectorComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    if (const auto button = indexIn (input, PhoneController::numButtons, PhoneController::getButtonInput); button >= 0)
        buttonsPanel->setButtonState (button, value != 0);
    else if (const auto pad = indexIn (input, PhoneController::numPads, PhoneController::getPadInput); pad >= 0)
        padsPanel->setPadState (pad, value != 0);
}
