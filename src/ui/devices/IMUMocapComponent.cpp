/*
 * Keeps an inertial mocap's signal meter current by comparing, on each timer tick, the clock with
 * the time of the last datagram.
 */
#include "ui/devices/IMUMocapComponent.h"

#include "ui/devices/IMUMocapInspectorComponent.h"

IMUMocapComponent::IMUMocapComponent (IMUMocap& mocapToShow)
    : DeviceComponent (mocapToShow, false, false),
      ClockTimer (mocapToShow.getClock()),
      mocap (mocapToShow)
{
    startTimer (pollIntervalMs);
}

IMUMocapComponent::~IMUMocapComponent()
{
    stopTimer();
}

std::unique_ptr<InspectorComponent> IMUMocapComponent::createInspectorComponent()
{
    return std::make_unique<IMUMocapInspectorComponent> (mocap);
}

void IMUMocapComponent::timerCallback()
{
    // An age equal to the window already counts as silence, and the meter shows it at the next
    // tick.
    const auto age = mocap.getClock().currentTimeMillis() - mocap.getLastDatagramTime();
    connectionStrength.setStrength (age >= IMUMocap::receivingWindowMs ? 0.0f : 1.0f);
}
