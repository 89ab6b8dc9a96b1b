/*
 * Keeps a connection's listeners and passes state changes and received messages to them in the
 * order they were added, one mutex guarding both the list and each round of calls.
 */
#include "outputs/OscConnection.h"

#include <algorithm>

void OscConnection::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const std::lock_guard<std::mutex> l (mutex);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void OscConnection::removeListener (Listener* listener)
{
    // Waits for a round of calls on another thread to end, so none is still using the listener
    // afterwards.
    const std::lock_guard<std::mutex> l (mutex);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

void OscConnection::notifyStateChanged (int state, const juce::String& message)
{
    const std::lock_guard<std::mutex> l (mutex);

    for (auto* listener : listeners)
        listener->connectionStateChanged (state, message);
}

void OscConnection::notifyMessageReceived (const OscMessage& message)
{
    const std::lock_guard<std::mutex> l (mutex);

    for (auto* listener : listeners)
        listener->oscMessageReceived (message);
}
