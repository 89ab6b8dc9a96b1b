#include "devices/ConnectionWatcher.h"

#include "devices/DeviceManager.h"

#include <utility>

namespace
{
bool isConnectedState (int state) noexcept { return state == 1 || state == 2; }
} // namespace

ConnectionWatcher::ConnectionWatcher (const juce::Value& state, DeviceManager& deviceManager, Device* deviceToTell)
    : ClockTimer (deviceManager.getEngine().getClock()),
      devices (deviceManager),
      clock (deviceManager.getEngine().getClock()),
      device (deviceToTell),
      engineDevices (&deviceManager)
{
    connectionState.referTo (state);
    connected = isConnectedState (connectionState.getValue());
    connectionState.addListener (this);
    startTimer (tickIntervalMs);
}

ConnectionWatcher::~ConnectionWatcher()
{
    connectionState.removeListener (this);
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

    if (! isConnectedState (state))
        return;

    const auto elapsed = (double) (clock.currentTimeMillis() - lastMessageTime.load()) / 1000.0;

    if (elapsed <= silenceLimitSeconds)
    {
        // Heard in a connected state that its kind never left: it may be lost again.
        connected = true;
        return;
    }

    if (state == 1)
        wirelessConnectionLost = true;

    // Now, rather than once the kind has closed its connection, which may take a while.
    takeAsLostOnce();

    if (device != nullptr)
        device->sendConnectionProblem (silenceProblem);

    if (onTimeout)
        onTimeout();
}

void ConnectionWatcher::valueChanged (juce::Value&)
{
    // Told after the change, so a state that left and came back in between is no loss.
    if (isConnectedState (connectionState.getValue()))
        connected = true;
    else
        takeAsLostOnce();
}

void ConnectionWatcher::takeAsLostOnce()
{
    if (std::exchange (connected, false) && device != nullptr && engineDevices != nullptr)
        device->sendConnectionLost();
}
