/*
 * Pairs a UDP sender with a receiver: opening aims the one and binds the other to a local port,
 * and each arriving message goes on through notifyMessageReceived.
 */
#include "outputs/OscSocket.h"

OscSocket::OscSocket()
{
    sender.setTarget ({}, 9000);
    receiver.addListener (this);
}

OscSocket::~OscSocket() { receiver.removeListener (this); }

bool OscSocket::open (const OscConnectionSettings& settings)
{
    // Stored before the bind and kept when that fails, so sends can still go out while
    // notConnected is reported.
    sender.setTarget (settings.ipAddress.toString(), settings.sendPort);
    const auto bound = receiver.connectToPort (settings.receivePort);

    if (bound)
        notifyStateChanged (connectedOverUdp, {});
    else
        notifyStateChanged (notConnected,
                            "Socket error: failed to connect to port: " + juce::String (settings.receivePort));

    return bound;
}

void OscSocket::close()
{
    receiver.disconnect();
    notifyStateChanged (notConnected, {});
}

void OscSocket::send (const OscBundle& bundle) { sender.send (bundle); }

void OscSocket::send (const OscMessage& message) { sender.send (message); }

void OscSocket::oscMessageReceived (const OscMessage& message) { notifyMessageReceived (message); }
