#pragma once

#include <string>

// "Is there a network?" on the desktop: a route through an interface other
// than loopback exists (IPv4 /proc/net/route or IPv6 /proc/net/ipv6_route).
class NetworkProbe {
public:
    static bool hasNonLoopbackRoute();
    // The table texts as the kernel writes them (tests feed their own).
    static bool ipv4TableHasRoute(const std::string& table);
    static bool ipv6TableHasRoute(const std::string& table);
};
