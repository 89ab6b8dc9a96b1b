#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/other/LeapMotion.h"
#include "ui/InspectorComponent.h"
#include "ui/look/Labels.h"

class DrumHitPanelComponent;
class HandPositionPanel;
class LeapMotionFlexPanel;
class OrientationPanelComponent;

/**
    The inspector page of a hand tracker: its name and power switch, the
    hand it follows in the header, and the flex (or camera), orientation,
    hand position, drum hit and posture panels, fed live from its inputs.
*/
class LeapMotionInspectorComponent final : public InspectorComponent,
                                           public DeviceInputMessageThreadReceiver
{
public:
    explicit LeapMotionInspectorComponent (LeapMotion& device);
    ~LeapMotionInspectorComponent() override;

    /** From the right: the hand chooser, 75 pixels, and its label, 50. */
    void layoutHeaderContent (juce::Rectangle<int> area) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier& input, float value) override;
    void qualifierUpdate (const juce::Identifier&, int) override {}
    void qualifierSetUpdate (const juce::Identifier&, int) override {}

    LeapMotionFlexPanel& getFlexPanel() noexcept { return *flexPanel; }
    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }
    HandPositionPanel& getHandPositionPanel() noexcept { return *handPositionPanel; }
    DrumHitPanelComponent& getDrumHitPanel() noexcept { return *drumHitPanel; }
    juce::ComboBox& getHandChooser() noexcept { return handChooser; }
    juce::Label& getHandLabel() noexcept { return handLabel; }

private:
    LeapMotion& leapMotion;
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    std::shared_ptr<HandPositionPanel> handPositionPanel;
    std::shared_ptr<LeapMotionFlexPanel> flexPanel;
    std::shared_ptr<DrumHitPanelComponent> drumHitPanel;
    juce::ComboBox handChooser;
    PanelLabel handLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeapMotionInspectorComponent)
};
