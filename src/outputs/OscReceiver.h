#pragma once

#include "core/PublishedSnapshot.h"
#include "outputs/OscMessage.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/**
    Receives OSC datagrams on a UDP port on a thread of its own and hands every
    message to its listeners, bundles flattened into their messages (or
    dropped, for a receiver made to ignore them).
*/
class OscReceiver : private juce::Thread
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** Called on the receiving thread; a datagram that failed to decode arrives as an empty message. */
        virtual void oscMessageReceived (const OscMessage& message) = 0;

        /** The same, with the address the datagram came from, for listeners that accept only one sender. */
        virtual void oscMessageReceivedFrom (const OscMessage& message, const juce::String& /*senderAddress*/)
        {
            oscMessageReceived (message);
        }
    };

    /** Whether the messages of a bundle reach the listeners, or the bundle is dropped whole. */
    enum class Bundles
    {
        delivered,
        ignored
    };

    explicit OscReceiver (Bundles bundles = Bundles::delivered);
    ~OscReceiver() override;

    /** Binds a new socket to the port on all local addresses and starts receiving; false when the port cannot be bound.
     */
    bool connectToPort (int port);

    /** Stops receiving and closes the socket. */
    void disconnect();

    /** Any thread; the receiving thread picks the listener up with its next datagram. */
    void addListener (Listener* listener);

    /** Once this returns the listener is called no more, unless it is removed from its own call. */
    void removeListener (Listener* listener);

    int getPort() const noexcept { return port; }

    /** The port actually bound (the one the system chose for port 0); -1 when not listening. */
    int getBoundPort() const;

    bool isListening() const { return isThreadRunning(); }

private:
    void run() override;
    void deliver (const OscMessage& message, const juce::String& senderAddress);

    int port = 0;
    const Bundles bundles;
    std::unique_ptr<juce::DatagramSocket> socket;
    // Read by the receiving thread for every message without a lock.
    PublishedListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (OscReceiver)
};
