#pragma once

#include "devices/other/PhoneDiscoverer.h"

#include <string>
#include <utility>
#include <vector>

/** What the phone discovery would have sent, and where, while it lives: nothing leaves the machine. */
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

    RecordingPhoneSender() { install (this); }
    ~RecordingPhoneSender() override { uninstall (this); }

    void send (const OscMessage& message, const juce::String& host, int port) override
    {
        sent.push_back ({ message.getAddress(), message, host, port });
    }

    std::vector<Datagram> take() { return std::exchange (sent, {}); }

    std::vector<Datagram> sent;
};
