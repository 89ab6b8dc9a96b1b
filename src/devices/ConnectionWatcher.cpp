#include "devices/ConnectionWatcher.h"

namespace
{
std::atomic<bool> reconnectionAllowed { true };
}

ConnectionWatcher::ConnectionWatcher (const juce::Value& state)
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

void ConnectionWatcher::messageReceived() noexcept { lastMessageTime.store (Clock::get().currentTimeMillis()); }

void ConnectionWatcher::setReconnectionAllowed (bool allowed) noexcept { reconnectionAllowed.store (allowed); }

bool ConnectionWatcher::isReconnectionAllowed() noexcept { return reconnectionAllowed.load(); }

void ConnectionWatcher::timerCallback()
{
    const int state = connectionState.getValue();

    if (state == 0 && wirelessConnectionLost)
    {
        if (reconnectionAllowed.load() && onReconnect)
            onReconnect();

        return;
    }

    if (state != 1 && state != 2)
        return;

    const auto elapsed = (double) (Clock::get().currentTimeMillis() - lastMessageTime.load()) / 1000.0;

    if (elapsed > silenceLimitSeconds)
    {
        if (state == 1)
            wirelessConnectionLost = true;

        if (onTimeout)
            onTimeout();
    }
}
