#pragma once

#include <cstdint>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

/**
    A UDP port of all interfaces held as another program holds it (port 0: one
    the system chooses); programs the test starts do not inherit it.
*/
class HeldUdpPort
{
public:
    explicit HeldUdpPort (int port) : socket (::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((std::uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        held = socket >= 0 && ::bind (socket, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;

        socklen_t length = sizeof (address);

        if (held && ::getsockname (socket, reinterpret_cast<sockaddr*> (&address), &length) == 0)
            boundPort = ntohs (address.sin_port);
    }

    ~HeldUdpPort() { release(); }

    bool isHeld() const noexcept { return held; }

    /** The port held, or 0 when none is. */
    int getPort() const noexcept { return held ? boundPort : 0; }

    void release()
    {
        if (socket >= 0)
            ::close (socket);

        socket = -1;
        held = false;
    }

    HeldUdpPort (const HeldUdpPort&) = delete;
    HeldUdpPort& operator= (const HeldUdpPort&) = delete;

private:
    int socket;
    bool held = false;
    int boundPort = 0;
};
