#pragma once

#include "core/Clock.h"
#include "devices/gloves/OscBoardGlove.h"
#include "ui/InspectorComponent.h"
#include "ui/look/BatteryMeterComponent.h"
#include "ui/look/LegacyIconButton.h"

#include <atomic>
#include <memory>

class OscBoardGlovePanelComponent;
class OrientationPanelComponent;
class PosturePanelComponent;
class DrumHitPanelComponent;

/**
    The inspector page of the first-generation glove: its name, mute switch,
    battery and calibrate button in the header, and the glove, orientation,
    posture and drum hit panels, filled from the glove's state every 100 ms.
*/
class OscBoardGloveInspectorComponent final : public InspectorComponent,
                                              public ClockTimer,
                                              public juce::Button::Listener,
                                              public Device::StatusListener,
                                              private OscBoardGlove::Listener
{
public:
    explicit OscBoardGloveInspectorComponent (OscBoardGlove& glove);
    ~OscBoardGloveInspectorComponent() override;

    void layoutHeaderContent (juce::Rectangle<int> area) override;

    /**
        Every 100 ms: the flex bars, the orientation, the glove's button and
        LED, the calibrate buttons, and a flash for each gesture since the
        last tick.
    */
    void timerCallback() override;

    void buttonClicked (juce::Button* button) override;
    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    OscBoardGlovePanelComponent& getGlovePanel() noexcept { return *glovePanel; }
    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }
    PosturePanelComponent& getPosturePanel() noexcept { return *posturePanel; }
    DrumHitPanelComponent& getDrumHitPanel() noexcept { return *drumHitPanel; }
    BatteryMeterComponent& getBatteryMeter() noexcept { return batteryMeter; }
    LegacyIconButton& getHealthCheckButton() noexcept { return healthCheckButton; }
    LegacyIconButton& getCalibrateButton() noexcept { return calibrateButton; }
    LegacyIconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }

    static constexpr int pollIntervalMs = 100;

private:
    /** On the board's receive thread: only notes the gesture for the next tick. */
    void gestureInputChanged (const juce::Identifier& input, float value) override;

    OscBoardGlove& glove;
    std::shared_ptr<OscBoardGlovePanelComponent> glovePanel;
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    std::shared_ptr<PosturePanelComponent> posturePanel;
    std::shared_ptr<DrumHitPanelComponent> drumHitPanel;
    BatteryMeterComponent batteryMeter;
    LegacyIconButton healthCheckButton, calibrateButton, connectionInfoButton;

    // One bit per drum hit panel command (0 drum hit, 1 wrist flick, 2 slap) seen since the last tick.
    std::atomic<int> pendingGestures { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscBoardGloveInspectorComponent)
};
