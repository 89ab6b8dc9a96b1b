/*
 * Builds the inspector page of an inertial mocap: a posture panel fed by the device's classifier,
 * a title and power switch tied to its property tree, and a header button that opens the
 * connection analysis.
 */
#include "ui/devices/IMUMocapInspectorComponent.h"

#include "devices/DeviceManager.h"
#include "ui/devices/ConnectionAnalysisComponent.h"
#include "ui/devices/panels/PosturePanelComponent.h"
#include "ui/look/Tooltips.h"

IMUMocapInspectorComponent::IMUMocapInspectorComponent (IMUMocap& mocapToShow)
    : InspectorComponent (mocapToShow.getIconName()),
      DeviceInputMessageThreadReceiver (mocapToShow),
      mocap (mocapToShow)
{
    posturePanel = addPanel<PosturePanelComponent> (mocap.getDeviceManager().getEngine(), mocap.getPostureClassifier(),
                                                    IMUMocap::numPostures, "Upper Body Posture");

    auto tree = mocap.getTree();
    // These values are bound to the tree, so edits on the page write straight to the device's
    // properties; the nullptr means no undo manager records them.
    setTitleValue (tree.getPropertyAsValue (IDs::UserDeviceName, nullptr), "Device Name");
    bindPowerButton (tree.getPropertyAsValue (IDs::Mute, nullptr));

    connectionInfoButton.setTooltip (Tooltips::getTooltip (4));
    connectionInfoButton.onClick = [this] { openConnectionInfo(); };
    addAndMakeVisible (connectionInfoButton);
}

void IMUMocapInspectorComponent::openConnectionInfo()
{
    ConnectionAnalysisComponent::openFor (mocap, mocap.getConnectionAnalyser());
}

void IMUMocapInspectorComponent::layoutHeaderContent (juce::Rectangle<int> area)
{
    // The shorter side makes the button a square that fits the header.
    const auto side = juce::jmin (area.getWidth(), area.getHeight());
    connectionInfoButton.setBounds (area.removeFromRight (side));
}
