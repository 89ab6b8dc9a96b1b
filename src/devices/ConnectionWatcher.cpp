#include "devices/ConnectionWatcher.h"

#include "devices/DeviceManager.h"

ConnectionWatcher::ConnectionWatcher (const juce::Value& state, DeviceManager& deviceManager, Device* deviceToTell)
    : ClockTimer (deviceManager.getEngine().getClock()),
      devices (deviceManager),
      clock (deviceManager.getEngine().getClock()),
      device (deviceToTell)
{
    connectionState.referTo (state);
    startTimer (tickIntervalMs);
}

ConnectionWatcher::~ConnectionWatcher()
{
    stopTimer();
    onTimeout = nullptr;
    onReconnect = nullptr;
}

void ConnectionWatcher::clearConnectionLost()
{
    wirelessConnectionLost = false;

    if (device != nullptr)
        device->sendConnectionProblem ({});
}

void ConnectionWatcher::messageReceived() noexcept { lastMessageTime.store (clock.currentTimeMillis()); }

bool ConnectionWatcher::isConnectionWatchingEnabled() const noexcept { return devices.isConnectionWatchingEnabled(); }

void ConnectionWatcher::timerCallback()
{
    const int state = connectionState.getValue();

    if (state == 0 && wirelessConnectionLost)
    {
        if (isConnectionWatchingEnabled() && onReconnect)
            onReconnect();

        return;
    }

    if (state != 1 && state != 2)
        return;

    const auto elapsed = (double) (clock.currentTimeMillis() - lastMessageTime.load()) / 1000.0;

    if (elapsed > silenceLimitSeconds)
    {
        if (state == 1)
            wirelessConnectionLost = true;

        if (device != nullptr)
            device->sendConnectionProblem (silenceProblem);

        if (onTimeout)
            onTimeout();
    }
}
