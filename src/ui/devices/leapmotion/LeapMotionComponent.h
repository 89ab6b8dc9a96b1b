#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/other/LeapMotion.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"

/**
    The tile of a hand tracker: the tile base without connect button or
    battery, a strength meter that is full while a hand is tracked, and the
    recognised posture's name below the picture. Where the tracker's runtime
    is not installed the label says so.
*/
class LeapMotionComponent final : public DeviceComponent,
                                  public DeviceInputMessageThreadReceiver
{
public:
    explicit LeapMotionComponent (LeapMotion& device);
    ~LeapMotionComponent() override;

    float getIconScale() override { return 0.7f; }
    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier& input, int value) override;
    void qualifierSetUpdate (const juce::Identifier& input, int value) override;

    juce::Label& getPostureLabel() noexcept { return postureLabel; }

    static constexpr const char* noRuntimeText = "No Leap runtime";
    static constexpr const char* noRuntimeTooltip =
        "The Leap Motion runtime is not installed on this computer: this device receives no hands.";

private:
    /** The posture's name: 11 points, plain, in the label grey of the theme. */
    class PostureLabel final : public PanelLabel
    {
    public:
        PostureLabel();
        void lookAndFeelChanged() override;
    };

    LeapMotion& leapMotion;
    PostureLabel postureLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeapMotionComponent)
};
