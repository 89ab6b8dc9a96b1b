/*
 * Reads dotted addresses directly and asks getaddrinfo for names, giving both results in host byte
 * order so that callers can treat them alike.
 */
#include "platform/HostResolver.h"

#if JUCE_WINDOWS
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

std::optional<std::uint32_t> HostResolver::parseNumericIPv4 (const juce::String& host)
{
    in_addr address {};

    // inet_pton takes only the four dotted decimals: no name, no short forms.
    if (host.isEmpty() || inet_pton (AF_INET, host.toRawUTF8(), &address) != 1)
        return std::nullopt;

    return ntohl (address.s_addr);
}

HostResolver& HostResolver::system() noexcept
{
    // Never destroyed: a look-up still running on its own thread at exit may reach it.
    static auto* systemOwn = new SystemHostResolver();
    return *systemOwn;
}

//==============================================================================
std::optional<std::uint32_t> SystemHostResolver::lookUpIPv4 (const juce::String& host)
{
    if (host.isEmpty())
        return std::nullopt;

    addrinfo hints {};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo* found = nullptr;

    if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;

    std::optional<std::uint32_t> result;

    // Stops at the first IPv4 entry, copying the address out by value because the list is freed
    // before the return.
    for (auto* entry = found; entry != nullptr && ! result.has_value(); entry = entry->ai_next)
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr)
            result = ntohl (reinterpret_cast<const sockaddr_in*> (entry->ai_addr)->sin_addr.s_addr);

    freeaddrinfo (found);
    return result;
}
