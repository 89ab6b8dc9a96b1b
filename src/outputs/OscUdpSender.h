#pragma once

#include "outputs/OscContent.h"

#include <juce_core/juce_core.h>

#include <mutex>

/**
    Sends single OSC packets as UDP datagrams, broadcasts allowed: the sending
    end of the OSC output device, of the UDP connection and of the drivers.
*/
class OscUdpSender
{
public:
    OscUdpSender();

    /** Encodes the packet and writes it as one datagram; true when all of it went out. */
    bool sendTo (const OscContent& content, const juce::String& host, int port);

    void setTarget (const juce::String& host, int port);
    juce::String getTargetHost() const;
    int getTargetPort() const;

    /** sendTo the stored target. */
    bool send (const OscContent& content);

private:
    juce::String targetHost;
    int targetPort = 0;

    // The framework's socket caches the address of its last write, so two
    // threads must not write through it at once.
    mutable std::mutex lock;
    juce::DatagramSocket socket{true};

    JUCE_DECLARE_NON_COPYABLE (OscUdpSender)
};
