/*
 * Reads the machine's IPv4 addresses through getifaddrs and copies them into entries of its own,
 * since the system's list is freed before returning. Adapters that are down are kept and marked,
 * which leaves the filtering to the caller.
 */
#include "platform/NetworkInterfaceList.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

NetworkInterfaceList& NetworkInterfaceList::system() noexcept
{
    static SystemNetworkInterfaceList systemOwn;
    return systemOwn;
}

bool SystemNetworkInterfaceList::getIPv4Addresses (std::vector<NetworkInterfaceAddress>& result)
{
    // Cleared before anything can fail, so a failed read leaves no entries from an earlier call.
    result.clear();
    ifaddrs* list = nullptr;

    if (getifaddrs (&list) != 0)
    {
        std::cerr << "Korvel: the list of network adapters could not be read: " << std::strerror (errno) << std::endl;
        return false;
    }

    for (auto* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An adapter without an address has a null ifa_addr, and other families have other
        // layouts; both must be passed over before the cast below.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;

        const auto* in = reinterpret_cast<const sockaddr_in*> (entry->ifa_addr);
        // IPAddress takes the first byte as the highest, hence host order: 0xc0a80001 is
        // 192.168.0.1.
        const auto host = ntohl (in->sin_addr.s_addr);

        // Up and running is what the system calls an operational link.
        const auto flags = entry->ifa_flags;
        result.push_back ({ juce::String (entry->ifa_name), juce::IPAddress ((juce::uint32) host),
                            (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 });
    }

    freeifaddrs (list);
    return true;
}
