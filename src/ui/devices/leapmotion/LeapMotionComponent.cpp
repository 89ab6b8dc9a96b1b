/*
 * Keeps a device tile in step with two inputs of the tracker: one drives the strength meter, the
 * other the posture label. The constructor sets the starting state, registers both inputs and only
 * then starts receiving. From then on the two update methods change the controls, until the
 * destructor stops the flow.
 */
#include "ui/devices/leapmotion/LeapMotionComponent.h"

#include "devices/DeviceManager.h"
#include "devices/other/LeapMotionIDs.h"
#include "ui/devices/leapmotion/LeapMotionInspectorComponent.h"
#include "ui/look/ThemeColours.h"

LeapMotionComponent::PostureLabel::PostureLabel()
{
    setFont (juce::Font (11.0f, juce::Font::plain));
    setColour (textColourId, getThemedColour (23, 39));
}

void LeapMotionComponent::PostureLabel::lookAndFeelChanged()
{
    // The label's own colour is set after the base has reacted, so it stands whatever the base
    // chose, and it is looked up anew for the current theme.
    PanelLabel::lookAndFeelChanged();
    setColour (textColourId, getThemedColour (23, 39));
}

LeapMotionComponent::LeapMotionComponent (LeapMotion& deviceToShow)
    : DeviceComponent (deviceToShow, false, false),
      DeviceInputMessageThreadReceiver (deviceToShow),
      leapMotion (deviceToShow)
{
    postureLabel.setJustificationType (juce::Justification::centred);
    postureLabel.setText ("Fist", juce::dontSendNotification);
    addAndMakeVisible (postureLabel);

    if (! leapMotion.getDeviceManager().getEngine().service<LeapMotionAPI>().isRuntimeAvailable())
    {
        postureLabel.setText (noRuntimeText, juce::dontSendNotification);
        setTooltip (noRuntimeTooltip);
    }

    // A tile made while a hand is already seen hears of it only at the next change: it starts from the value now.
    connectionStrength.setStrength (leapMotion.isTrackingHand() ? 1.0f : 0.0f);

    addInputListener (IDs::IsTrackingHand);
    addInputListener (IDs::PostureState);
    startReceiving();
}

// Updates write to the label and the meter, so they are stopped while those still exist.
LeapMotionComponent::~LeapMotionComponent() { stopReceiving(); }

void LeapMotionComponent::layoutExtraControls (juce::Rectangle<int>& bottomStrip)
{
    // The strip is passed by reference: the caller is left with what remains above the label.
    postureLabel.setBounds (bottomStrip.removeFromBottom (juce::jmin (20, bottomStrip.getHeight())));
}

std::unique_ptr<InspectorComponent> LeapMotionComponent::createInspectorComponent()
{
    return std::make_unique<LeapMotionInspectorComponent> (leapMotion);
}

void LeapMotionComponent::qualifierUpdate (const juce::Identifier& input, int value)
{
    if (input == IDs::IsTrackingHand)
        connectionStrength.setStrength ((float) value);
}

void LeapMotionComponent::qualifierSetUpdate (const juce::Identifier& input, int value)
{
    if (input != IDs::PostureState)
        return;

    // -1 stands for no recognised posture. Other values index the posture inputs, whose device
    // input supplies the name; a value out of range, or an input that isn't found, leaves the old
    // text.
    if (value == -1)
    {
        postureLabel.setText ("No Posture", juce::dontSendNotification);
    }
    else if (juce::isPositiveAndBelow (value, LeapMotion::numPostures))
    {
        if (auto posture =
                leapMotion.getInput (leapMotion.getIndexOfInput (LeapMotion::getPostureInputs()[(size_t) value])))
            postureLabel.setText (posture->getName(), juce::dontSendNotification);
    }

    repaint();
}
