#pragma once

#include "devices/other/XsensController.h"
#include "ui/devices/DeviceComponent.h"

/**
    The suit's tile: the connect button follows the handshake's state and
    starts a new attempt on every click; the signal meter shows the packet
    rate, full at 50 packets a second.
*/
class XsensComponent final : public DeviceComponent,
                             public ClockTimer
{
public:
    explicit XsensComponent (XsensController& suit);
    ~XsensComponent() override;

    float getIconScale() override { return 0.7f; }
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** Every 500 ms: the latest packet rate over 50, no more than full. */
    void timerCallback() override;

    static constexpr int pollIntervalMs = 500;
    static constexpr float fullStrengthPacketRate = 50.0f;

private:
    XsensController& suit;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XsensComponent)
};
