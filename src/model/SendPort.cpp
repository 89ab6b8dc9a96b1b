#include "model/SendPort.h"

SendPort::SendPort (int indexToUse) : index (indexToUse) { startTimer (activityCheckIntervalMs); }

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

    lastSendTime.exchange (Clock::get().currentTimeMillis());

    if (active.load() || active.exchange (true))
        return;

    // Once per active period, not per value: the only allocation of a send.
    juce::MessageManager::callAsync (
        [weak = weak_from_this()]
        {
            if (auto port = weak.lock())
                port->reportActivityIfStillActive();
        });
}

void SendPort::reportActivityIfStillActive()
{
    if (! active.load() || reportedActive)
        return;

    reportedActive = true;
    listeners.call ([this] (Listener& l) { l.sendPortActivityChanged (index, true); });
}

void SendPort::timerCallback()
{
    if (active.load())
    {
        if (Clock::get().currentTimeMillis() - lastSendTime.load() <= activityHoldMs)
            return;

        active.exchange (false);
    }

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
