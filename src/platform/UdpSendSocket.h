#pragma once

#include <cstddef>
#include <cstdint>

/** Where a datagram goes: an IPv4 address and a UDP port, both in host byte order, with nothing left to look up. */
struct UdpEndpoint
{
    std::uint32_t address = 0;
    std::uint16_t port = 0;

    bool operator== (const UdpEndpoint&) const = default;
};

/**
    A UDP socket that only sends, broadcasts allowed. Sending takes a ready
    endpoint, never waits for room in the system's buffer (a datagram that
    finds it full is dropped, as the network might drop it) and allocates
    nothing, so the device thread may send through it. Several threads may
    send at once.
*/
class UdpSendSocket
{
public:
    UdpSendSocket();
    ~UdpSendSocket();

    /** True when the whole datagram was handed to the system. */
    bool send (const UdpEndpoint& to, const void* data, std::size_t size) const noexcept;

    bool isOpen() const noexcept { return handle >= 0; }

private:
    long long handle = -1;

    UdpSendSocket (const UdpSendSocket&) = delete;
    UdpSendSocket& operator= (const UdpSendSocket&) = delete;
};
