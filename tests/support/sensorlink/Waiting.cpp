#include "Waiting.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <mutex>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sensorlink_test
{
namespace
{
/** Whether a UDP socket of no special options can be bound to the port now. */
bool udpPortIsFree (int port)
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    address.sin_port = htons (static_cast<std::uint16_t> (port));
    const bool bound = ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd);
    return bound;
}

/** What the system hands out when a socket is bound to port 0. */
std::uint16_t systemChosenUdpPort()
{
    const int fd = ::socket (AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_ANY);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    socklen_t length = sizeof (address);
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    ::close (fd);
    return ntohs (address.sin_port);
}
} // namespace

std::uint16_t freeUdpPort()
{
    // Picked below the range the system hands to sockets bound to port 0: a port from that range may be taken
    // by any socket on the machine between the pick and its use (tests side by side bind many), one below it
    // only by another test's pick. The ports the program and its peers use by default are left out.
    int ephemeralLow = 32768;

    if (std::ifstream range ("/proc/sys/net/ipv4/ip_local_port_range"); range)
        range >> ephemeralLow;

    constexpr int first = 10100;
    constexpr std::array fixedPorts { 24936, 24990, 24991, 28537 };
    static std::mutex randomLock;
    static std::mt19937 random { std::random_device {}() };

    for (int attempt = 0; attempt < 200 && ephemeralLow - 2 > first; ++attempt)
    {
        int port = 0;

        {
            std::lock_guard lock (randomLock);
            port = std::uniform_int_distribution<int> (first, ephemeralLow - 2) (random);
        }

        if (std::find (fixedPorts.begin(), fixedPorts.end(), port) == fixedPorts.end() && udpPortIsFree (port))
            return static_cast<std::uint16_t> (port);
    }

    return systemChosenUdpPort();
}

sockaddr_in loopbackAddress (std::uint16_t port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons (port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    return address;
}
} // namespace sensorlink_test
