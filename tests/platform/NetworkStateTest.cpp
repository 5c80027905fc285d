// The test of "is this computer online" that the install report asks first.
#include "platform/NetworkState.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

TEST(NetworkStateTest, OnlyAnInterfaceThatIsUpNotLoopbackAndAddressedCounts)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    sockaddr link{};
    link.sa_family = AF_PACKET;

    // Builds one value-initialised entry, so ifa_next is null and the list holds just that entry.
    const auto one = [](unsigned flags, sockaddr* address) {
        ifaddrs entry{};
        // ifa_name is declared as char*, so the string literal needs a cast.
        entry.ifa_name = const_cast<char*>("test0");
        entry.ifa_flags = flags;
        entry.ifa_addr = address;
        return entry;
    };
    struct Case {
        const char* name;
        ifaddrs entry;
        bool connected;
    };
    // Only an entry that is up, not loopback, and has an IPv4 or IPv6 address counts; a link-layer
    // AF_PACKET address does not.
    Case cases[] = {
        {"loopback", one(IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v4)), false},
        {"down", one(0, reinterpret_cast<sockaddr*>(&v4)), false},
        {"up without an address", one(IFF_UP, nullptr), false},
        {"up with a link-layer address only", one(IFF_UP, &link), false},
        {"up with IPv4", one(IFF_UP, reinterpret_cast<sockaddr*>(&v4)), true},
        {"up with IPv6", one(IFF_UP, reinterpret_cast<sockaddr*>(&v6)), true},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnyInterfaceConnected(&c.entry), c.connected);
    }
    // A list is online when any of its entries is.
    cases[0].entry.ifa_next = &cases[4].entry;
    // Links the loopback entry to the IPv4 one; both live in cases, so the pointer stays valid for
    // the call.
    EXPECT_TRUE(AnyInterfaceConnected(&cases[0].entry));
    // A null list holds no interfaces, so it is not connected.
    EXPECT_FALSE(AnyInterfaceConnected(nullptr));
}

} // namespace
