/*
 * Owns the TCP and UDP transports' descriptors and builds the IPv4 addresses they connect, bind
 * and send to.
 */
#pragma once

#include "sensorlink/connection_config.h"

#include <netinet/in.h>
#include <unistd.h>

namespace sensorlib
{
/** A socket descriptor, closed when the last owner lets go. */
struct Socket
{
    explicit Socket (int f) : fd (f) {}
    ~Socket()
    {
        // The openers wrap the result of ::socket() before checking it, so fd may be -1.
        if (fd >= 0)
            ::close (fd);
    }

    int fd;

    // A copy would close the same descriptor twice.
    Socket (const Socket&) = delete;
    Socket& operator= (const Socket&) = delete;
};

inline sockaddr_in socketAddress (const Ipv4Address& address, std::uint16_t port)
{
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons (port);
    a.sin_addr.s_addr = htonl ((std::uint32_t (address[0]) << 24) | (std::uint32_t (address[1]) << 16) |
                               (std::uint32_t (address[2]) << 8) | address[3]);
    return a;
}
} // namespace sensorlib
