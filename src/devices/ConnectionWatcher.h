#pragma once

#include "core/Clock.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <functional>

class Device;
class DeviceManager;

/**
    Notices that a connected glove has gone silent and, after a wireless
    connection was lost that way, keeps asking for a reconnection.

    Each glove kind owns one over its glove's connection-state value; the
    kind's receive code stamps every message it gets (messageReceived). Every
    3000 ms a glove connected (state 1 or 2) that sent nothing for more than
    5 s times out; a wireless one is then offered a reconnection at each tick
    while its state is 0. The timer and the callbacks run on the message thread.
    Given its device, it also says there why the device was disconnected, and
    forgets that once a connection has been made again. It reconnects only
    while the manager of the devices lets connections be watched.

    It is also where a device of every kind it watches is taken as lost: once
    a connected device times out or its state leaves connected (its tile
    turns from green), whatever the cause, the device is told so, once, and
    ends what its inputs held (Device::sendConnectionLost).
*/
class ConnectionWatcher : private ClockTimer,
                          private juce::Value::Listener
{
public:
    static constexpr int tickIntervalMs = 3000;
    static constexpr double silenceLimitSeconds = 5.0;

    /** What a device that timed out is told it met (Device::sendConnectionProblem). */
    static constexpr const char* silenceProblem =
        "Nothing has come from it for 5 seconds, so it was disconnected: it may be switched off, out of reach or "
        "restarting. A device on the network is connected again as soon as it is heard.";

    /** Refers to the glove's connection-state value (0 off, 1 wireless, 2 USB, 3 connecting) and starts. */
    ConnectionWatcher (const juce::Value& connectionState, DeviceManager& devices, Device* device = nullptr);
    ~ConnectionWatcher() override;

    /** What the kind does when its glove timed out, and how it reconnects a lost wireless glove. */
    std::function<void()> onTimeout;
    std::function<void()> onReconnect;

    /** Any thread, for every message from the glove. */
    void messageReceived() noexcept;

    /** The kind calls this when a connection has been made. Message thread. */
    void clearConnectionLost();

    /**
        The kind calls this when its glove could not be found, or when its
        connection was taken away on purpose (a network set-up had the glove):
        it is then looked for as after a lost connection.
    */
    void markConnectionLost() noexcept { wirelessConnectionLost = true; }

    bool isWirelessConnectionLost() const noexcept { return wirelessConnectionLost; }
    juce::int64 getLastMessageTime() const noexcept { return lastMessageTime.load(); }

    /** Whether the manager lets lost connections be sought again now (its setConnectionWatchingEnabled). */
    bool isConnectionWatchingEnabled() const noexcept;

private:
    void timerCallback() override;
    void valueChanged (juce::Value&) override;

    /** Tells the device, the first time since it was last connected. */
    void takeAsLostOnce();

    juce::Value connectionState;
    DeviceManager& devices;
    Clock& clock;
    Device* const device;
    std::atomic<juce::int64> lastMessageTime { 0 };
    bool wirelessConnectionLost = false;
    bool connected = false; // connected, or heard while in a connected state, since it was last taken as lost

    // A device held past its engine may still hear its state change: it is then told of no loss.
    juce::WeakReference<DeviceManager> engineDevices;

    JUCE_DECLARE_NON_COPYABLE (ConnectionWatcher)
};
