/*
 * Shows a suit's page with two posture panels, a stick figure and a button for the connection
 * window. The constructor registers two position inputs for each entry of jointSegments, and
 * movementUpdate() writes the values that arrive into the figure's joints. Nothing here asks for a
 * repaint, because the figure's own timer does.
 */
#include "ui/devices/XsensInspectorComponent.h"

#include "devices/DeviceManager.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/StickPersonPanel.h"
#include "ui/devices/panels/PosturePanelComponent.h"

XsensInspectorComponent::XsensInspectorComponent (XsensController& suitToShow)
    : InspectorComponent (suitToShow.getIconName()),
      DeviceInputMessageThreadReceiver (suitToShow),
      suit (suitToShow)
{
    lowerBodyPanel =
        addPanel<PosturePanelComponent> (suit.getDeviceManager().getEngine(), suit.getLowerBodyClassifier(),
                                         XsensController::numPostures, "Lower Body Posture");
    upperBodyPanel =
        addPanel<PosturePanelComponent> (suit.getDeviceManager().getEngine(), suit.getUpperBodyClassifier(),
                                         XsensController::numPostures, "Upper Body Posture");
    stickPerson = addPanel<StickPersonPanel>();

    auto tree = suit.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    connectionInfoButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
    connectionInfoButton.onClick = [this] { openConnectionInfo(); };
    addAndMakeVisible (connectionInfoButton);

    // Axis 0 feeds a joint's x and axis 1 its y.
    for (const auto segment : jointSegments)
    {
        addInputListener (XsensController::positionInput (segment, 0));
        addInputListener (XsensController::positionInput (segment, 1));
    }

    // Comes last because movementUpdate() writes through stickPerson without a null check.
    startReceiving();
}

// Ends the updates before the figure they write to is released.
XsensInspectorComponent::~XsensInspectorComponent() { stopReceiving(); }

void XsensInspectorComponent::openConnectionInfo()
{
    ConnectionAnalysisComponent::openFor (suit, suit.getConnectionAnalyser());
}

void XsensInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    connectionInfoButton.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 90)));
}

void XsensInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    // The place in jointSegments is the joint's number, so the list's order must fit the figure's
    // bones and its length must not exceed StickPersonPanel::numJoints. The axis 1 input of entry
    // 0, for instance, sets joints[0].y and moves the head up or down.
    for (size_t joint = 0; joint < std::size (jointSegments); ++joint)
    {
        if (input == XsensController::positionInput (jointSegments[joint], 0))
            stickPerson->joints[joint].x = value;
        else if (input == XsensController::positionInput (jointSegments[joint], 1))
            stickPerson->joints[joint].y = value;
    }
}
