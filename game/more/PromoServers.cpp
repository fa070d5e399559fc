/*
 * Works out the two promotion hosts and the full addresses built on them. hostFrom picks the
 * environment value or the built-in one and passes either through normaliseHost, which asks
 * isLoopbackHost whether plain http is allowed. Nothing is stored, so each call reads the
 * environment again.
 */
#include "game/more/PromoServers.h"

#include <cctype>
#include <cstdlib>

#include "engine/base/Log.h"

#ifndef TUPPO_ADS_HOST
#error "TUPPO_ADS_HOST must be defined by the build"
#endif
#ifndef TUPPO_GOODS_HOST
#error "TUPPO_GOODS_HOST must be defined by the build"
#endif

namespace {

// An unset or blank variable falls back silently; one that is set but unusable is logged first.
// The result is empty when the built-in host is unusable too.
std::string hostFrom(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    if (value && *value) {
        std::string host = PromoServers::normaliseHost(value);
        if (!host.empty()) return host;
        eng::log("promotion: %s is not an https address (or http on this machine), using the built-in host",
                 variable);
    }
    return PromoServers::normaliseHost(builtIn);
}

}  // namespace

bool PromoServers::isLoopbackHost(const std::string& authority) {
    std::string host = authority.substr(0, authority.find_first_of("/?#"));
    // With user info in front, "localhost:x@other" would pass as localhost once cut at the colon.
    if (host.find('@') != std::string::npos) return false;
    if (!host.empty() && host[0] == '[') {
        // An IPv6 address has colons of its own, so it is cut after the bracket: "[::1]:8080"
        // gives "[::1]".
        host = host.substr(0, host.find(']') == std::string::npos ? host.size() : host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]") return true;
    if (host.rfind("127.", 0) != 0) return false;
    // Digits and dots only, because "127.example.com" is a name that can lead to another machine.
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

std::string PromoServers::normaliseHost(const std::string& value) {
    std::size_t begin = value.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    std::size_t end = value.find_last_not_of(" \t\r\n");
    std::string host = value.substr(begin, end - begin + 1);
    // The unsigned cast lets bytes above 0x7f through; as negative chars they would count as
    // control characters.
    for (char c : host) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\\') return std::string();
    }
    std::size_t scheme = host.find("://");
    if (scheme == std::string::npos) {
        host = (isLoopbackHost(host) ? "http://" : "https://") + host;
    } else {
        std::string name = host.substr(0, scheme);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "http" && name != "https") return std::string();
        host = name + host.substr(scheme);
    }
    const std::size_t authority = host.find("://") + 3;
    while (host.size() > authority && host.back() == '/') host.pop_back();
    if (host.size() <= authority || host[authority] == '/') return std::string();
    // Plain http only reaches this machine (the stand-in server); anything else is https.
    if (host.compare(0, 7, "http://") == 0 && !isLoopbackHost(host.substr(authority))) return std::string();
    return host;
}

std::string PromoServers::adsHost() {
    return hostFrom("TUPPO_ADS_HOST", TUPPO_ADS_HOST);
}

std::string PromoServers::goodsHost() {
    return hostFrom("TUPPO_GOODS_HOST", TUPPO_GOODS_HOST);
}

std::string PromoServers::adsEndpoint() {
    return adsHost() + "/advertise/fetchAdvertise";
}

std::string PromoServers::goodsListUrl() {
    return goodsHost() + "/goods/goodsinfo?platform=2";
}
