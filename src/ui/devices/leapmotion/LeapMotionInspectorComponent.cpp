/*
 * Builds the inspector page of a hand tracker and passes the device's inputs on to its panels. The
 * name, power switch and hand chooser are tied to properties of the device's tree, so they need no
 * input updates. Movements are stored in the position, orientation and flex panels, and hits are
 * posted to the drum hit panel as command ids. Panels come first in the constructor and receiving
 * last, because the update methods use the panel pointers without checking them.
 */
#include "ui/devices/leapmotion/LeapMotionInspectorComponent.h"

#include "devices/DeviceManager.h"
#include "devices/other/LeapMotionIDs.h"
#include "ui/devices/leapmotion/HandPositionPanel.h"
#include "ui/devices/leapmotion/LeapMotionFlexPanel.h"
#include "ui/devices/panels/DrumHitPanelComponent.h"
#include "ui/devices/panels/OrientationPanelComponent.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/Tooltips.h"

LeapMotionInspectorComponent::LeapMotionInspectorComponent (LeapMotion& deviceToShow)
    : InspectorComponent (deviceToShow.getIconName()),
      DeviceInputMessageThreadReceiver (deviceToShow),
      leapMotion (deviceToShow)
{
    flexPanel = addPanel<LeapMotionFlexPanel> (leapMotion);
    orientationPanel = addPanel<OrientationPanelComponent> (deviceToShow.getClock(), false, "Orientation");
    handPositionPanel = addPanel<HandPositionPanel>();
    // Of the three row switches only the slap's is on, so this page shows a single row.
    drumHitPanel = addPanel<DrumHitPanelComponent> (deviceToShow.getClock(), false, false, true, true);
    // The result isn't kept, as no update method here feeds this panel.
    addPanel<PosturePanelComponent> (leapMotion.getDeviceManager().getEngine(), leapMotion.getPostureClassifier(),
                                     LeapMotion::numPostures, "Posture");

    auto tree = leapMotion.getTree();
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    handLabel.setText ("Hand:", juce::dontSendNotification);
    handLabel.setJustificationType (juce::Justification::centredRight);
    handLabel.setTooltip (Tooltips::getTooltip (62));
    addAndMakeVisible (handLabel);

    handChooser.addItem ("Nearest", LeapMotion::nearestHand);
    handChooser.addItem ("Left", LeapMotion::leftHandOnly);
    handChooser.addItem ("Right", LeapMotion::rightHandOnly);
    // Chooser and property share one value: a choice writes the property, and a change of the
    // property selects the item. The item ids are therefore the stored values, and none may be 0,
    // which ComboBox keeps for "nothing selected".
    handChooser.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (IDs::HandToUse, nullptr));
    handChooser.setTooltip (Tooltips::getTooltip (62));
    addAndMakeVisible (handChooser);

    // An input handled in movementUpdate or eventUpdate also has to be registered here or in the
    // loop below.
    for (auto* input : { &IDs::HeightPosition, &IDs::LeftToRightPosition, &IDs::FrontToBackPosition, &IDs::Pitch,
                         &IDs::Roll, &IDs::Yaw, &IDs::DrumHitDown, &IDs::DrumHitUp })
        addInputListener (*input);

    for (const auto& input : LeapMotion::getFlexInputs())
        addInputListener (input);

    startReceiving();
}

LeapMotionInspectorComponent::~LeapMotionInspectorComponent() { stopReceiving(); }

void LeapMotionInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // The chooser takes its space first, so the label gives way when room is short: 100 pixels
    // leave it 25.
    handChooser.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 75)));
    handLabel.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 50)));
}

void LeapMotionInspectorComponent::movementUpdate (const juce::Identifier& input, float value)
{
    if (input == IDs::LeftToRightPosition)
        handPositionPanel->setLeftToRight (value);
    else if (input == IDs::FrontToBackPosition)
        handPositionPanel->setFrontToBack (value);
    else if (input == IDs::HeightPosition)
        handPositionPanel->setHeight (value);

    handPositionPanel->repaint();

    orientationPanel->showOrientationInput (input, value);

    // The flex panel's own timer repaints it.
    const auto& fingers = LeapMotion::getFlexInputs();

    // The position in getFlexInputs is also the bar's index in the flex panel.
    for (size_t i = 0; i < fingers.size(); ++i)
        if (fingers[i] == input)
            flexPanel->setFingerFlex ((int) i, value);
}

void LeapMotionInspectorComponent::eventUpdate (const juce::Identifier& input, float)
{
    // The numbers are the drum hit panel's timer ids: 2 lights the slap row shown here, 3 the
    // fourth marker. Posting delivers them later, from the message loop.
    if (input == IDs::DrumHitDown)
        drumHitPanel->postCommandMessage (2);
    else if (input == IDs::DrumHitUp)
        drumHitPanel->postCommandMessage (3);
}
