#pragma once

#include "core/Clock.h"
#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/ring/HaloRing.h"
#include "ui/devices/DeviceComponent.h"
#include "ui/look/Labels.h"

/**
    The tile of a Halo ring: the tile base with the ring's connect button,
    battery and link strength, the direction its face points to below its
    picture, and its firmware version as the tooltip.
*/
class HaloRingComponent final : public DeviceComponent,
                                public DeviceInputMessageThreadReceiver,
                                public ClockTimer,
                                public Device::StatusListener
{
public:
    explicit HaloRingComponent (HaloRing& ring);
    ~HaloRingComponent() override;

    /**
        A connected or connecting ring is disconnected by any click; a
        disconnected one connects to the ring last used (or opens the
        connection window), and a right-click or Ctrl-click offers to forget
        that ring and open the window.
    */
    void connectClicked (const juce::ModifierKeys& modifiers);

    float getIconScale() override { return 0.7f; }
    void layoutExtraControls (juce::Rectangle<int>& bottomStrip) override;
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}
    void qualifierSetUpdate (const juce::Identifier& input, int value) override;

    /** Every second: the link strength, full at 100 packets a second. */
    void timerCallback() override;

    void statusChanged (int deviceUniqueId, const juce::Identifier& property, const juce::var& value) override;

    juce::Label& getDirectionLabel() noexcept { return directionLabel; }

    static constexpr int pollIntervalMs = 1000;
    static constexpr float fullStrengthPacketRate = 100.0f;

private:
    HaloRing& ring;
    BoldLabel directionLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HaloRingComponent)
};
