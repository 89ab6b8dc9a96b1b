#pragma once

#include "devices/other/PhoneDiscoverer.h"
#include "outputs/OscUdpSender.h"
#include "support/HandedPart.h"

#include <string>
#include <utility>
#include <vector>

/**
    What the phone discovery would have sent, and where, while it lives:
    nothing leaves the machine. With forwardToLoopback, what is meant for an
    address of this machine (127.0.0.0/8) is also sent, so that a simulated
    phone app hears it; nothing else ever is.
*/
class RecordingPhoneSender final : public PhoneDatagramSender
{
public:
    struct Datagram
    {
        std::string address;
        OscMessage message;
        juce::String host;
        int port;
    };

    /** A sender to set into an engine as it is made (the engine goes first). */
    RecordingPhoneSender() = default;

    /** The engine's sender until this goes; the engine outlives it. */
    explicit RecordingPhoneSender (Engine& engine) : handed (engine, this) {}

    void send (const OscMessage& message, const juce::String& host, int port) override
    {
        sent.push_back ({ message.getAddress(), message, host, port });

        if (forwardToLoopback && host.startsWith ("127."))
            OscUdpSender().sendTo (message, host, port);
    }

    bool forwardToLoopback = false;

    std::vector<Datagram> take() { return std::exchange (sent, {}); }

    std::vector<Datagram> sent;

private:
    testing_support::HandedPart<PhoneDatagramSender> handed;
};
