#pragma once

#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/Glove.h"
#include "ui/InspectorComponent.h"

class GlovePanelComponent;
class OrientationPanelComponent;
class DrumHitPanelComponent;
class PosturePanelComponent;

/**
    The inspector page of a data glove of either generation: the glove's
    picture, name and mute switch with buttons for its connection info, a
    health check and (2025 glove) sleep mode in the header, and the glove,
    orientation and drum hit panels, fed live from the glove's inputs.
*/
class GloveInspectorComponent : public InspectorComponent,
                                public juce::Button::Listener,
                                public DeviceInputMessageThreadReceiver
{
public:
    explicit GloveInspectorComponent (Glove& glove);
    ~GloveInspectorComponent() override;

    /** The header picture of a glove of that generation (1 the 2025 glove) and hand (1 right). */
    static juce::String getHeaderIconName (int generation, int hand);

    /** The inputs the page follows, in the order it subscribes: the eight flex inputs first. */
    static const std::vector<juce::Identifier>& getSubscribedInputs();

    void layoutHeaderContent (juce::Rectangle<int> area) override;
    void buttonClicked (juce::Button* button) override;

    void movementUpdate (const juce::Identifier& input, float value) override;
    void eventUpdate (const juce::Identifier& input, float value) override;
    void qualifierUpdate (const juce::Identifier& input, int value) override;
    void qualifierSetUpdate (const juce::Identifier& input, int value) override;

    void openConnectionInfo();

    /** Runs only on a glove connected over USB and without calibration in this project; otherwise says why. */
    void runHealthCheck();

    void putGloveToSleep();

    GlovePanelComponent& getGlovePanel() noexcept { return *glovePanel; }
    OrientationPanelComponent& getOrientationPanel() noexcept { return *orientationPanel; }
    DrumHitPanelComponent& getDrumHitPanel() noexcept { return *drumHitPanel; }
    PosturePanelComponent& getPosturePanel() noexcept { return *posturePanel; }
    IconButton& getConnectionInfoButton() noexcept { return connectionInfoButton; }
    IconButton& getHealthCheckButton() noexcept { return healthCheckButton; }
    IconButton& getSleepButton() noexcept { return sleepButton; }

private:
    Glove& glove;
    std::shared_ptr<GlovePanelComponent> glovePanel;
    std::shared_ptr<OrientationPanelComponent> orientationPanel;
    std::shared_ptr<DrumHitPanelComponent> drumHitPanel;
    std::shared_ptr<PosturePanelComponent> posturePanel;
    IconButton connectionInfoButton { "wifi_tethering_24px", 0.6f, StyleNames::buttonSecondary };
    IconButton healthCheckButton { "favorite_24px", 0.6f, StyleNames::buttonSecondary };
    IconButton sleepButton { "bedtime_24px", 0.6f, StyleNames::buttonSecondary };
    const bool isGlove2025;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GloveInspectorComponent)
};
