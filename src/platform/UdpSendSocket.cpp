/*
 * Keeps one IPv4 UDP socket open for the object's lifetime and sends through it without waiting;
 * if none could be made, the handle stays -1 and sends return false.
 */
#include "platform/UdpSendSocket.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

UdpSendSocket::UdpSendSocket()
{
#ifdef _WIN32
    WSADATA data;
    WSAStartup (MAKEWORD (2, 2), &data);
    const auto s = ::socket (AF_INET, SOCK_DGRAM, IPPROTO_UDP);

    if (s == INVALID_SOCKET)
        return;

    // Set on the socket because the send below passes no flag against waiting on Windows.
    u_long nonBlocking = 1;
    ioctlsocket (s, FIONBIO, &nonBlocking);
#else
    const auto s = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);

    if (s < 0)
    {
        std::cerr << "Korvel: no UDP socket could be made: " << std::strerror (errno) << std::endl;
        return;
    }
#endif

    // Without this option the system refuses datagrams to a broadcast address such as
    // 255.255.255.255.
    int allow = 1;
    setsockopt (s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*> (&allow), sizeof (allow));
    handle = (long long) s;
}

UdpSendSocket::~UdpSendSocket()
{
    if (handle < 0)
        return;

#ifdef _WIN32
    closesocket ((SOCKET) handle);
    WSACleanup();
#else
    ::close ((int) handle);
#endif
}

bool UdpSendSocket::send (const UdpEndpoint& to, const void* data, std::size_t size) const noexcept
{
    // A default UdpEndpoint has port 0, so an unset destination is turned away here.
    if (handle < 0 || to.port == 0)
        return false;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (to.port);
    address.sin_addr.s_addr = htonl (to.address);

#ifdef _WIN32
    const auto sent = ::sendto ((SOCKET) handle, static_cast<const char*> (data), (int) size, 0,
                                reinterpret_cast<const sockaddr*> (&address), (int) sizeof (address));
#else
    // A full buffer fails at once instead of waiting, and no SIGPIPE is raised.
    const auto sent = ::sendto ((int) handle, data, size, MSG_DONTWAIT | MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*> (&address), sizeof (address));
#endif

    // The sign is checked before the cast, which would turn -1 into a huge size.
    return sent >= 0 && (std::size_t) sent == size;
}
