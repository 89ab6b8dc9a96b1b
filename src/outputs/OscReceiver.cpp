#include "outputs/OscReceiver.h"

#include "outputs/OscBundle.h"

#include <algorithm>

OscReceiver::OscReceiver() : juce::Thread ("OscReceiver") {}

OscReceiver::~OscReceiver()
{
    disconnect();

    const juce::ScopedLock l (listenerLock);
    listeners.clear();
}

bool OscReceiver::connectToPort (int portToUse)
{
    disconnect();
    port = portToUse;
    socket = std::make_unique<juce::DatagramSocket> (false);

    // The framework's sockets share their port by default; a receiver that
    // silently shares its port with another program would lose its datagrams.
    socket->setEnablePortReuse (false);

    if (port < 0 || port > 65535 || ! socket->bindToPort (port))
        return false;

    startThread (juce::Thread::Priority::normal);
    return true;
}

void OscReceiver::disconnect()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();
        socket->shutdown();
        stopThread (10000);
    }

    socket.reset();
}

void OscReceiver::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock l (listenerLock);

    if (std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void OscReceiver::removeListener (Listener* listener)
{
    const juce::ScopedLock l (listenerLock);
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

int OscReceiver::getBoundPort() const { return isThreadRunning() && socket != nullptr ? socket->getBoundPort() : -1; }

void OscReceiver::deliver (const OscMessage& message, const juce::String& senderAddress)
{
    const juce::ScopedLock l (listenerLock);

    for (auto* listener : listeners)
        listener->oscMessageReceivedFrom (message, senderAddress);
}

void OscReceiver::run()
{
    std::vector<std::uint8_t> buffer (65536);

    while (! threadShouldExit())
    {
        if (socket == nullptr || socket->getRawSocketHandle() < 0)
            break;

        const auto ready = socket->waitUntilReady (true, 100);

        if (ready < 0)
            break;

        if (ready == 0)
            continue;

        juce::String senderAddress;
        int senderPort = 0;
        const auto bytesRead = socket->read (buffer.data(), 65535, false, senderAddress, senderPort);

        if (bytesRead < 0)
            break;

        if (bytesRead == 0)
            continue;

        if (buffer[0] == '/')
        {
            deliver (OscMessage (buffer.data(), (std::size_t) bytesRead), senderAddress);
        }
        else if (buffer[0] == '#')
        {
            const OscBundle bundle (buffer.data(), (std::size_t) bytesRead);
            bundle.forEachMessage ([&] (const OscMessage& m) { deliver (m, senderAddress); });
        }
    }
}
