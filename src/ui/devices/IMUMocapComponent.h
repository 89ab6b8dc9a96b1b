#pragma once

#include "core/Clock.h"
#include "devices/other/IMUMocap.h"
#include "ui/devices/DeviceComponent.h"

/**
    The inertial mocap's tile: no connect button or battery; the signal
    meter is full while datagrams arrive and drops to nothing 300 ms after
    the last one.
*/
class IMUMocapComponent final : public DeviceComponent,
                                public ClockTimer
{
public:
    explicit IMUMocapComponent (IMUMocap& mocap);
    ~IMUMocapComponent() override;

    float getIconScale() override { return 0.6f; }
    std::unique_ptr<InspectorComponent> createInspectorComponent() override;

    /** Every 100 ms: full while the last datagram is less than 300 ms old, else empty. */
    void timerCallback() override;

    static constexpr int pollIntervalMs = 100;

private:
    IMUMocap& mocap;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IMUMocapComponent)
};
