/*
 * Links the suit's tile to its controller: clicks start a connection attempt, and a clock timer
 * polls the packet rate for the signal meter.
 */
#include "ui/devices/XsensComponent.h"

#include "ui/devices/XsensInspectorComponent.h"

XsensComponent::XsensComponent (XsensController& suitToShow)
    : DeviceComponent (suitToShow, true, true),
      ClockTimer (suitToShow.getClock()),
      suit (suitToShow)
{
    connectButton.state.referTo (suit.getConnectionStateValue());
    connectButton.onClickWithModifiers = [this] (const juce::ModifierKeys&)
    {
        suit.connect();
        explainConnectionProblemAfterClick();
    };
    startTimer (pollIntervalMs);
}

// Stops the timer while the tile is still whole, so that timerCallback() cannot run during its
// destruction.
XsensComponent::~XsensComponent() { stopTimer(); }

std::unique_ptr<InspectorComponent> XsensComponent::createInspectorComponent()
{
    return std::make_unique<XsensInspectorComponent> (suit);
}

// At 25 packets a second the meter stands at 0.5.
void XsensComponent::timerCallback()
{
    // Streams faster than 50 packets a second would overfill the meter.
    connectionStrength.setStrength (
        juce::jlimit (0.0f, 1.0f, suit.getPacketStream()->getPacketRate() / fullStrengthPacketRate));
}
