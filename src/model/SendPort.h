#pragma once

#include "core/Clock.h"
#include "model/ReceivePort.h"

#include <atomic>
#include <memory>

/**
    A numbered output of a scene node. Sending calls every connected receive
    port at once, on the sending thread; there is no queue between nodes.

    The port also tells its listeners, on the message thread, whether it has
    sent within the last 300 ms: the activity lamp of a node's output.
*/
class SendPort : private ClockTimer,
                 public std::enable_shared_from_this<SendPort>
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Always called on the message thread. */
        virtual void sendPortActivityChanged (int sendPortIndex, bool active) = 0;
    };

    static constexpr int activityHoldMs = 300;
    static constexpr int activityCheckIntervalMs = 200;

    /** Must be owned by a shared pointer: the activity report holds a weak one. */
    SendPort (Clock& clock, int indexToUse);
    ~SendPort() override;

    /** Delivers the value along every connection, depth first, on the calling thread. */
    void sendOutputValueFromPort (float value);

    /** Delivers the origin's release of its notes along every connection, as a value goes; no activity. */
    void sendReleaseFromPort (const NoteOrigin& origin);

    /** Adds the connection unless it is there already. */
    void connect (std::shared_ptr<ReceivePort> receivePort);
    void disconnect (const std::shared_ptr<ReceivePort>& receivePort);
    void disconnectAll();
    int getNumConnections() const;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    int getIndex() const noexcept { return index; }
    bool isActive() const noexcept { return active.load(); }

    /** Forgets recent sends: the next check reports the port idle, the next send active again. */
    void clearActivity() noexcept { active.store (false); }

private:
    struct ActivityMessage;

    void timerCallback() override;
    void reportActivityIfStillActive();

    Clock& clock;
    const int index;

    juce::Array<std::shared_ptr<ReceivePort>> connections;
    juce::CriticalSection connectionLock;

    std::atomic<juce::int64> lastSendTime { 0 };
    std::atomic<bool> active { false };

    // The "active" report, made once and posted again for each active period.
    juce::ReferenceCountedObjectPtr<ActivityMessage> activityMessage;

    // Message thread only: what the listeners were last told, so that a late
    // "active" message can never follow the "idle" report of the same burst.
    bool reportedActive = false;

    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;

    JUCE_DECLARE_NON_COPYABLE (SendPort)
};
