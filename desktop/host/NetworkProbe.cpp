#include "desktop/host/NetworkProbe.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool NetworkProbe::ipv4TableHasRoute(const std::string& table) {
    // "Iface Destination Gateway Flags ..." header, then one route per line.
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags;
        if (!(fields >> iface >> destination >> gateway >> flags)) continue;
        unsigned long value = std::strtoul(flags.c_str(), nullptr, 16);
        const bool up = (value & 0x1) != 0;
        if (up && iface != "lo") return true;
    }
    return false;
}

bool NetworkProbe::ipv6TableHasRoute(const std::string& table) {
    // No header; 10 fields, the last the interface. Link-local (fe80::/64) routes
    // exist on any interface that is merely up, so they do not count.
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string destination, rest[8], iface;
        if (!(fields >> destination)) continue;
        bool ok = true;
        for (std::string& field : rest) ok = ok && static_cast<bool>(fields >> field);
        if (!ok || !(fields >> iface)) continue;
        if (iface == "lo") continue;
        if (destination.compare(0, 4, "fe80") == 0 || destination.compare(0, 2, "ff") == 0) continue;
        return true;
    }
    return false;
}

bool NetworkProbe::hasNonLoopbackRoute() {
    return ipv4TableHasRoute(readFile("/proc/net/route")) ||
           ipv6TableHasRoute(readFile("/proc/net/ipv6_route"));
}
