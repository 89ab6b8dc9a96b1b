/*
 * Declares the inspector page for an inertial mocap, which joins the general inspector to the
 * receiver of device input but ignores the input updates.
 */
#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/other/IMUMocap.h"
#include "ui/InspectorComponent.h"
#include "ui/look/IconButton.h"
#include "ui/look/Styles.h"

/* Enough for the shared_ptr below, which, unlike a unique_ptr, can be destroyed where the type is
   incomplete. */
class PosturePanelComponent;

/** The inertial mocap's inspector page: name, power switch, connection info and the upper-body posture panel. */
class IMUMocapInspectorComponent final : public InspectorComponent,
                                         public DeviceInputMessageThreadReceiver
{
public:
    explicit IMUMocapInspectorComponent (IMUMocap& mocap);

    void layoutHeaderContent (juce::Rectangle<int> area) override;

    /* The receiver's three updates are left empty because the page shows no single input's value. */
    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}

    void openConnectionInfo();

    IconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }

private:
    IMUMocap& mocap;
    std::shared_ptr<PosturePanelComponent> posturePanel;
    IconButton connectionInfoButton { "wifi_tethering_24px", 0.6f, StyleNames::buttonSecondary };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IMUMocapInspectorComponent)
};
