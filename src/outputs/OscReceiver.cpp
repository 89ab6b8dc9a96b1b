#include "outputs/OscReceiver.h"

#include "core/DeviceEventSignal.h"
#include "core/LivePathThread.h"
#include "outputs/OscDatagram.h"
#include "platform/UdpReceive.h"

OscReceiver::OscReceiver (Bundles bundlesToTake) : juce::Thread ("OscReceiver"), bundles (bundlesToTake) {}

OscReceiver::~OscReceiver()
{
    disconnect();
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

    // The first step of a glove's live path: scheduled as the device thread is.
    startLivePathThread (*this, juce::Thread::Priority::high);
    return true;
}

void OscReceiver::disconnect()
{
    if (isThreadRunning())
    {
        signalThreadShouldExit();
        notify();
        // Woken, not closed: the handle is closed only once the thread can no longer be reading it.
        wakeReceiver (socket->getRawSocketHandle());
        stopThread (-1);
    }

    socket.reset();
}

void OscReceiver::addListener (Listener* listener) { listeners.add (listener); }

void OscReceiver::removeListener (Listener* listener)
{
    listeners.remove (listener, juce::Thread::getCurrentThreadId() == getThreadId());
}

int OscReceiver::getBoundPort() const { return isThreadRunning() && socket != nullptr ? socket->getBoundPort() : -1; }

void OscReceiver::deliver (const OscMessage& message, const juce::String& senderAddress)
{
    listeners.call ([&] (Listener& listener) { listener.oscMessageReceivedFrom (message, senderAddress); });
}

void OscReceiver::run()
{
    // Storage for the whole run: a steady stream of datagrams allocates nothing.
    std::vector<std::uint8_t> buffer (65536);
    OscMessage message;
    UdpEndpoint lastSender;
    juce::String senderAddress;

    while (! threadShouldExit())
    {
        if (socket == nullptr || socket->getRawSocketHandle() < 0)
            break;

        // No timeout: disconnect() wakes the wait, so an idle receiver never wakes for nothing.
        const auto ready = socket->waitUntilReady (true, -1);

        if (ready < 0)
            break;

        if (ready == 0)
            continue;

        UdpEndpoint sender;
        const auto bytesRead = receiveDatagram (socket->getRawSocketHandle(), buffer.data(), 65535, sender);

        if (bytesRead < 0)
            break;

        if (bytesRead == 0)
            continue;

        // Senders rarely change: the text is made again only when one does.
        if (senderAddress.isEmpty() || sender.address != lastSender.address)
        {
            lastSender = sender;
            senderAddress = juce::IPAddress (sender.address).toString();
        }

        // What a datagram makes a device queue wakes the device thread once.
        const DeviceEventSignal::Batch oneWake;

        forEachDatagramMessage (buffer.data(), (std::size_t) bytesRead, message, bundles == Bundles::delivered,
                                [&] (const OscMessage& m) { deliver (m, senderAddress); });
    }
}
