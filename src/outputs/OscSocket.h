#pragma once

#include "outputs/OscConnection.h"
#include "outputs/OscReceiver.h"
#include "outputs/OscUdpSender.h"

/** OSC over UDP: sends to the remote end, receives on a local port. */
class OscSocket final : public OscConnection, private OscReceiver::Listener
{
public:
    OscSocket();
    ~OscSocket() override;

    /** Reports state 1, or state 0 with "Socket error: failed to connect to port: " and the port. */
    bool open (const OscConnectionSettings& settings) override;

    /** Stops receiving; the remote end stays for sending. */
    void close() override;

    void send (const OscBundle& bundle) override;
    void send (const OscMessage& message) override;

    int getBoundReceivePort() const { return receiver.getBoundPort(); }

private:
    void oscMessageReceived (const OscMessage& message) override;

    OscUdpSender sender; // holds the remote host and port, 9000 at first
    OscReceiver receiver;
};
