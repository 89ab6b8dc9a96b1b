/*
 * Reads single datagrams and wakes a waiting reader on a socket handle that stays the caller's to
 * close.
 */
#include "platform/UdpReceive.h"

#include <cerrno>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

int receiveDatagram (long long socketHandle, void* buffer, std::size_t capacity, UdpEndpoint& sender) noexcept
{
    if (socketHandle < 0)
        return -1;

    sockaddr_in from {};
#ifdef _WIN32
    int fromSize = (int) sizeof (from);
    // No flag here keeps the call from waiting, so the socket itself must already be non-blocking.
    const auto received = ::recvfrom ((SOCKET) socketHandle, static_cast<char*> (buffer), (int) capacity, 0,
                                      reinterpret_cast<sockaddr*> (&from), &fromSize);

    // A datagram larger than the buffer is reported as an error on Windows; it counts as nothing
    // read, and the sender stays untouched.
    if (received == SOCKET_ERROR)
        return WSAGetLastError() == WSAEWOULDBLOCK || WSAGetLastError() == WSAEMSGSIZE ? 0 : -1;
#else
    socklen_t fromSize = sizeof (from);
    const auto received =
        ::recvfrom ((int) socketHandle, buffer, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*> (&from), &fromSize);

    if (received < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
#endif

    sender.address = from.sin_family == AF_INET ? ntohl (from.sin_addr.s_addr) : 0;
    sender.port = from.sin_family == AF_INET ? ntohs (from.sin_port) : 0;
    return (int) received;
}

void wakeReceiver (long long socketHandle) noexcept
{
    if (socketHandle < 0)
        return;

        // An unconnected UDP socket answers "not connected", yet its waiters are woken all the same.
#ifdef _WIN32
    ::shutdown ((SOCKET) socketHandle, SD_RECEIVE);
#else
    ::shutdown ((int) socketHandle, SHUT_RD);
#endif
}
