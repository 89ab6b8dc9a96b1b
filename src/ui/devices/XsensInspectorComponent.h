#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/other/XsensController.h"
#include "ui/InspectorComponent.h"

class PosturePanelComponent;
class StickPersonPanel;

/**
    The suit's inspector page: its name and power switch, a "Connection
    Info" button, the lower- and upper-body posture panels and the stick
    figure, whose joints follow the X and Y positions of 17 segments.
*/
class XsensInspectorComponent final : public InspectorComponent,
                                      public DeviceInputMessageThreadReceiver
{
public:
    explicit XsensInspectorComponent (XsensController& suit);
    ~XsensInspectorComponent() override;

    void layoutHeaderContent (juce::Rectangle<int> area) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}

    void openConnectionInfo();

    /** The segment whose positions feed each joint of the figure. */
    static constexpr int jointSegments[17] = { 10, 9, 0, 17, 15, 13, 11, 18, 16, 14, 12, 1, 2, 3, 4, 5, 6 };

    StickPersonPanel& getStickPersonPanel() noexcept { return *stickPerson; }
    juce::TextButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }

private:
    XsensController& suit;
    std::shared_ptr<PosturePanelComponent> lowerBodyPanel, upperBodyPanel;
    std::shared_ptr<StickPersonPanel> stickPerson;
    juce::TextButton connectionInfoButton { "Connection Info" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XsensInspectorComponent)
};
