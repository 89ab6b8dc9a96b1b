#pragma once

#include "core/Clock.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"

class PhoneController;

/**
    The tile of a phone running the Sondi app: the tile base with a connect
    button, the chosen phone's name below the picture, and a link strength
    that follows the phone's orientation stream.
*/
class PhoneComponent final : public DeviceComponent,
                             public ClockTimer
{
public:
    static constexpr int pollIntervalMs = 100;
    static constexpr float fullStrengthRate = 100.0f;

    explicit PhoneComponent (PhoneController& phone);
    ~PhoneComponent() override;

    /**
        A connected phone is disconnected by any click; otherwise a right-click
        offers the connection window, and a plain click opens it when no phone
        was chosen yet or binds the chosen one again.
    */
    void connectButtonClicked (const juce::ModifierKeys& modifiers);

    float getIconScale() override { return 0.6f; }
    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** Every 100 ms: the link strength, full at 100 orientation reports a second, and the chosen phone's
        name in red while the discovery does not list it. */
    void timerCallback() override;

    juce::Label& getNameLabel() noexcept { return nameLabel; }
    bool isShowingMissingPhone() const noexcept { return showsMissingPhone; }

private:
    PhoneController& phone;
    BoldLabel nameLabel;
    bool showsMissingPhone = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhoneComponent)
};
