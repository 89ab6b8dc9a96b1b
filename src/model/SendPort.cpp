#include "model/SendPort.h"

struct SendPort::ActivityMessage final : public juce::MessageManager::MessageBase
{
    void messageCallback() override
    {
        // The target is read while the message still counts as waiting, when no sender writes it.
        const auto port = target.lock();
        pending.exchange (false, std::memory_order_acq_rel);

        if (port != nullptr)
            port->reportActivityIfStillActive();
    }

    std::atomic<bool> pending { false };
    std::weak_ptr<SendPort> target;
};

SendPort::SendPort (Clock& clockToUse, int indexToUse)
    : ClockTimer (clockToUse),
      clock (clockToUse),
      index (indexToUse),
      activityMessage (new ActivityMessage())
{
}

SendPort::~SendPort()
{
    stopTimer();
    listeners.clear();
    disconnectAll();
}

void SendPort::sendOutputValueFromPort (float value)
{
    {
        const juce::ScopedLock sl (connectionLock);

        // Indexed, re-checking the size, each port held for its call: a
        // receiver on this thread may change the connections (the lock is
        // re-entrant).
        for (int i = 0; i < connections.size(); ++i)
            if (auto port = connections.getUnchecked (i))
                port->receiveValue (value);
    }

    lastSendTime.exchange (clock.currentTimeMillis());

    if (active.load() || active.exchange (true))
        return;

    // Once per active period, not per value; a report still waiting covers this period too.
    if (activityMessage->pending.exchange (true, std::memory_order_acq_rel))
        return;

    activityMessage->target = weak_from_this();

    if (! activityMessage->post())
        activityMessage->pending.store (false);
}

void SendPort::sendReleaseFromPort (const NoteOrigin& origin)
{
    const juce::ScopedLock sl (connectionLock);

    for (int i = 0; i < connections.size(); ++i)
        if (auto port = connections.getUnchecked (i))
            port->receiveRelease (origin);
}

void SendPort::reportActivityIfStillActive()
{
    if (! active.load() || reportedActive)
        return;

    reportedActive = true;
    listeners.call ([this] (Listener& l) { l.sendPortActivityChanged (index, true); });

    // Only a lamp that is lit is watched: a project of many ports keeps no timer running for each.
    startTimer (activityCheckIntervalMs);
}

void SendPort::timerCallback()
{
    if (active.load())
    {
        if (clock.currentTimeMillis() - lastSendTime.load() <= activityHoldMs)
            return;

        active.exchange (false);
    }

    stopTimer();

    if (! reportedActive)
        return;

    reportedActive = false;
    listeners.call ([this] (Listener& l) { l.sendPortActivityChanged (index, false); });
}

void SendPort::connect (std::shared_ptr<ReceivePort> receivePort)
{
    if (receivePort == nullptr)
        return;

    const juce::ScopedLock sl (connectionLock);
    connections.addIfNotAlreadyThere (std::move (receivePort));
}

void SendPort::disconnect (const std::shared_ptr<ReceivePort>& receivePort)
{
    const juce::ScopedLock sl (connectionLock);
    connections.removeAllInstancesOf (receivePort);
}

void SendPort::disconnectAll()
{
    const juce::ScopedLock sl (connectionLock);
    connections.clear();
}

int SendPort::getNumConnections() const
{
    const juce::ScopedLock sl (connectionLock);
    return connections.size();
}
