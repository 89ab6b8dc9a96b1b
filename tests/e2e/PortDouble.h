#pragma once

#include "support/UdpPeer.h"

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <vector>

/** One message at the port double: when it got there, and its bytes. */
struct PortMessage
{
    std::int64_t arrivedNs = 0;
    std::vector<std::uint8_t> bytes;
};

/** The receiving end of the program's MIDI port double. */
class PortDouble
{
public:
    int port() const { return socket.port(); }

    /** The next message, or nullopt when none came within the time-out. */
    std::optional<PortMessage> read (int timeoutMs)
    {
        auto datagram = socket.readDatagram (timeoutMs);

        if (datagram.size() < 8)
            return std::nullopt;

        PortMessage message;

        for (int i = 7; i >= 0; --i)
            message.arrivedNs = (message.arrivedNs << 8) | datagram[(size_t) i];

        message.bytes.assign (datagram.begin() + 8, datagram.end());
        return message;
    }

    /** Waits for a controller message with this value; nullopt on time-out. */
    std::optional<PortMessage> waitForController (int value, int timeoutMs = 5000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            auto m = read (100);

            if (! m)
                continue;

            if (m->bytes.size() == 3 && (m->bytes[0] & 0xf0) == 0xb0 && m->bytes[2] == value)
                return m;

            std::cout << "At the port, while waiting for controller value " << value << ":" << std::hex;

            for (auto b : m->bytes)
                std::cout << " " << (int) b;

            std::cout << std::dec << std::endl;
        }

        return std::nullopt;
    }

    /** Waits for a message of exactly these bytes, telling of others on the way if asked; nullopt on time-out. */
    std::optional<PortMessage> waitFor (const std::vector<std::uint8_t>& bytes, int timeoutMs = 5000,
                                        bool tellOthers = true)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

        while (std::chrono::steady_clock::now() < end)
        {
            auto m = read (100);

            if (! m)
                continue;

            if (m->bytes == bytes)
                return m;

            if (! tellOthers)
                continue;

            std::cout << "At the port, while waiting for another message:" << std::hex;

            for (auto b : m->bytes)
                std::cout << " " << (int) b;

            std::cout << std::dec << std::endl;
        }

        return std::nullopt;
    }

    /** Drops what has arrived; a device that streams without pause never falls silent, so this stops after 2 s. */
    void drain()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);

        while (read (50) && std::chrono::steady_clock::now() < end) {}
    }

private:
    UdpPeer socket;
};
