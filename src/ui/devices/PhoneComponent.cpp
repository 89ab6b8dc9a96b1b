/*
 * Shows a phone's tile with its connect button, name and signal meter. Clicks connect or
 * disconnect depending on the current state, with a menu on the right button while disconnected. A
 * clock timer turns the packet rate into signal strength and marks the name red while the
 * remembered phone is not among the discovered ones.
 */
#include "ui/devices/PhoneComponent.h"

#include "devices/DeviceManager.h"
#include "devices/other/PhoneController.h"
#include "devices/other/PhoneIDs.h"
#include "ui/devices/PhoneInspectorComponent.h"
#include "ui/sidebar/SidebarMenus.h"

PhoneComponent::PhoneComponent (PhoneController& phoneToShow)
    : DeviceComponent (phoneToShow, true, false),
      ClockTimer (phoneToShow.getClock()),
      phone (phoneToShow)
{
    connectButton.state.referTo (phone.getConnectionStateValue());
    connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectButtonClicked (m); };

    nameLabel.setJustificationType (juce::Justification::centred);
    // The label shares the tree's value, so a new name appears without polling.
    nameLabel.getTextValue().referTo (deviceTree.getPropertyAsValue (IDs::ConnectedPhoneName, nullptr));
    addAndMakeVisible (nameLabel);

    startTimer (pollIntervalMs);
}

PhoneComponent::~PhoneComponent() { stopTimer(); }

void PhoneComponent::connectButtonClicked (const juce::ModifierKeys& modifiers)
{
    // Any state but 0 counts as something to end, whichever mouse button was used.
    if (phone.getConnectionState() != 0)
    {
        phone.userDisconnect();
        return;
    }

    if (modifiers.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (1, "Open connection window");

        // Any other result, such as a dismissed menu, does nothing.
        if (SidebarMenus::show (menu) == 1)
            phone.connect (true);

        return;
    }

    // Without a remembered phone the argument is true, the same as from the menu's item.
    phone.connect (deviceTree[IDs::ConnectedPhoneDeviceId].toString().isEmpty());

    // Nothing can be heard (the answer port is held, say): the click says why rather than doing nothing.
    explainConnectionProblemAfterClick();
}

void PhoneComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    nameLabel.setBounds (bottomStrip.removeFromBottom (juce::jmin (bottomStrip.getHeight(), 20)));
}

std::unique_ptr<InspectorComponent> PhoneComponent::createInspectorComponent()
{
    return std::make_unique<PhoneInspectorComponent> (phone);
}

void PhoneComponent::timerCallback()
{
    const auto stream = phone.getConnectionAnalyser().getStream (0);
    // No stream counts as a rate of 0; half of fullStrengthRate gives 0.5, and higher rates stop
    // at 1.
    const auto rate = stream != nullptr ? stream->getPacketRate() : 0.0f;
    connectionStrength.setStrength (juce::jlimit (0.0f, 1.0f, rate / fullStrengthRate));

    // With no remembered phone nothing is missing, so the name keeps the theme's colour.
    const auto id = deviceTree[IDs::ConnectedPhoneDeviceId].toString();
    const auto missing =
        id.isNotEmpty() && ! phone.getDeviceManager().getEngine().service<PhoneDiscoverer>().hasPhone (id);

    // The colour is touched only when the state flips, not on each tick.
    if (missing == showsMissingPhone)
        return;

    showsMissingPhone = missing;

    if (missing)
        nameLabel.setColour (juce::Label::textColourId, juce::Colours::red);
    else
        nameLabel.lookAndFeelChanged(); // the theme's colour again
}
