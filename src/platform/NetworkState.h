// Whether the computer is online, as the install report asks before it sends anything: some
// network interface other than loopback is up and has an address.
#pragma once

#include <ifaddrs.h>

// True when the list holds an interface that is up, is not loopback and carries an IPv4 or
// IPv6 address. A null list is offline.
bool AnyInterfaceConnected(const ifaddrs* interfaces) noexcept;

// The environment variable QUILLORY_NETWORK set to "online" or "offline" decides without asking
// the system: tests use it so that a machine without a network still sends the report to their
// own server on 127.0.0.1, and so that they can try the offline case. Otherwise getifaddrs and
// AnyInterfaceConnected; false when getifaddrs fails.
bool InternetConnected() noexcept;
