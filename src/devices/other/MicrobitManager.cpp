/*
 * Guards the array of listeners with one mutex, so adding, removing and counting may run on
 * different threads; it holds bare pointers, so a listener must be removed before it is deleted.
 */
#include "devices/other/MicrobitManager.h"

#include "core/ThreadChecks.h"

MicrobitManager::~MicrobitManager() = default;

void MicrobitManager::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void MicrobitManager::removeListener (Listener* listener)
{
    const std::lock_guard<std::mutex> l (listenerLock);
    listeners.removeFirstMatchingValue (listener);
}

int MicrobitManager::getNumListeners() const
{
    const std::lock_guard<std::mutex> l (listenerLock);
    return listeners.size();
}
