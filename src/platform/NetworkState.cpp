/*
 * Decides whether the machine is online from the getifaddrs list: an environment override first,
 * then a walk of the list. The list is freed by a unique_ptr whose deleter is freeifaddrs.
 */
#include "platform/NetworkState.h"

#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <memory>

bool AnyInterfaceConnected(const ifaddrs* interfaces) noexcept
{
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        // Entries with no address, and link-level entries such as AF_PACKET, are passed over; only
        // an IPv4 or IPv6 address counts.
        if (!entry->ifa_addr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
            return true;
    }
    return false;
}

bool InternetConnected() noexcept
{
    // Any other value falls through to the real check.
    if (const char* forced = std::getenv("QUILLORY_NETWORK")) {
        if (std::strcmp(forced, "online") == 0)
            return true;
        if (std::strcmp(forced, "offline") == 0)
            return false;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owned(list, freeifaddrs);
    return AnyInterfaceConnected(list);
}
