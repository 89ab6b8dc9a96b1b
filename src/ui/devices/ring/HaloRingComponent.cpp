/*
 * Connects a Halo ring to its tile in the sidebar. Data arrives on three paths: direction changes
 * through the input listener, battery and firmware through the status listener, and link strength
 * by polling on the ring's clock. Clicks go the other way, to the ring's connect and disconnect.
 * The tile holds the ring by reference, so the ring must outlive it.
 */
#include "ui/devices/ring/HaloRingComponent.h"

#include "devices/ring/HaloRingIDs.h"
#include "ui/devices/ring/HaloRingInspectorComponent.h"
#include "ui/sidebar/SidebarMenus.h"

namespace
{
// Indexed directly by the value of the direction input, so the order matters: 2 shows "Left".
const char* const ringDirectionNames[] = { "Forwards", "Backwards", "Left", "Right", "Up", "Down" };
}

HaloRingComponent::HaloRingComponent (HaloRing& ringToShow)
    : DeviceComponent (ringToShow, true, true),
      DeviceInputMessageThreadReceiver (ringToShow),
      ClockTimer (ringToShow.getClock()),
      ring (ringToShow)
{
    directionLabel.setDescription ("Current Direction");
    directionLabel.setJustificationType (juce::Justification::centred);
    directionLabel.setColour (juce::Label::backgroundColourId, juce::Colours::black.withAlpha ((juce::uint8) 28));
    addAndMakeVisible (directionLabel);

    // The button shares the ring's connection value and follows it without a callback here.
    connectButton.state.referTo (ring.getConnectionStateValue());
    connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys& m) { connectClicked (m); };

    ring.addStatusListener (this);
    addInputListener (IDs::CurrentDirection);
    startReceiving();
    startTimer (pollIntervalMs);
}

HaloRingComponent::~HaloRingComponent()
{
    // Ends the polling and the status callbacks before the members they use are destroyed.
    stopTimer();
    ring.removeStatusListener (this);
}

void HaloRingComponent::connectClicked (const juce::ModifierKeys& modifiers)
{
    if ((int) ring.getConnectionStateValue().getValue() != HaloRing::disconnected)
    {
        ring.disconnect();
        return;
    }

    if (! modifiers.isPopupMenu() && ! modifiers.isCtrlDown())
    {
        ring.connect (false);
        return;
    }

    juce::PopupMenu menu;
    menu.addItem (1, "Open connection window");

    // Any other result leaves the ring and its stored address as they were.
    if (SidebarMenus::show (menu) != 1)
        return;

    // Forgets the ring last used, so that it is chosen again in the window.
    if (deviceTree[IDs::DeviceAddress].toString().isNotEmpty())
        deviceTree.setProperty (IDs::DeviceAddress, juce::String(), nullptr);

    ring.connect (true);
}

void HaloRingComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    // Fills the strip without reducing it.
    directionLabel.setBounds (bottomStrip);
}

std::unique_ptr<InspectorComponent> HaloRingComponent::createInspectorComponent()
{
    return std::make_unique<HaloRingInspectorComponent> (ring);
}

void HaloRingComponent::qualifierSetUpdate (const juce::Identifier& input, int value)
{
    // A value outside the table, negative ones included, leaves the last direction showing.
    if (input == IDs::CurrentDirection && (unsigned int) value < std::size (ringDirectionNames))
        directionLabel.setText (ringDirectionNames[value], juce::dontSendNotification);
}

// A rate of 45 gives a strength of 0.45, and 130 is held at 1. Without a stream the last strength
// stays.
void HaloRingComponent::timerCallback()
{
    // The ring has one data stream.
    if (auto stream = ring.getConnectionAnalyser().getStream (0))
        connectionStrength.setStrength (juce::jlimit (0.0f, fullStrengthPacketRate, stream->getPacketRate()) /
                                        fullStrengthPacketRate);
}

void HaloRingComponent::statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value)
{
    // Ignores status reports that carry another device's id.
    if (deviceUniqueId != ring.getUniqueId())
        return;

    if (property == IDs::BatteryPercentage)
        batteryMeter.setLevel ((float) value);
    else if (property == IDs::BatteryIsCharging)
        batteryMeter.setCharging ((bool) value);
    else if (property == IDs::FirmwareVersion)
        setTooltip ("Firmware: v" + value.toString());
}
