#pragma once

#include "core/Clock.h"
#include "devices/DeviceInputMessageThreadReceiver.h"
#include "devices/other/IMUMocap.h"
#include "ui/devices/DeviceComponent.h"

/**
    The inertial mocap's tile: no connect button or battery; the signal
    meter is full while datagrams arrive and drops to nothing 300 ms after
    the last one.
*/
class IMUMocapComponent final : public DeviceComponent,
                                public Device::StatusListener,
                                public DeviceInputMessageThreadReceiver,
                                public ClockTimer
{
public:
    explicit IMUMocapComponent (IMUMocap& mocap);
    ~IMUMocapComponent() override;

    float getIconScale() override { return 0.6f; }
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    void statusChanged (int, const juce::Identifier&, const juce::var&) override {}
    void movementUpdate (const juce::Identifier&, float) override {}
    void eventUpdate (const juce::Identifier&, float) override {}
    void qualifierUpdate (const juce::Identifier&, int) override {}

    /** Every 100 ms: full while the last datagram is less than 300 ms old, else empty. */
    void timerCallback() override;

    static constexpr int pollIntervalMs = 100;

private:
    IMUMocap& mocap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IMUMocapComponent)
};
