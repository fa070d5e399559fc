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

std::string hostFrom(const char* variable, const char* builtIn) {
    const char* value = std::getenv(variable);
    if (value && *value) {
        std::string host = PromoServers::normaliseHost(value);
        if (!host.empty()) return host;
        eng::log("promotion: %s is not an http(s) address, using the built-in host", variable);
    }
    return PromoServers::normaliseHost(builtIn);
}

}  // namespace

std::string PromoServers::normaliseHost(const std::string& value) {
    std::size_t begin = value.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return std::string();
    std::size_t end = value.find_last_not_of(" \t\r\n");
    std::string host = value.substr(begin, end - begin + 1);
    for (char c : host) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '"' || c == '\\') return std::string();
    }
    std::size_t scheme = host.find("://");
    if (scheme == std::string::npos) {
        host = "http://" + host;
    } else {
        std::string name = host.substr(0, scheme);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "http" && name != "https") return std::string();
        host = name + host.substr(scheme);
    }
    const std::size_t authority = host.find("://") + 3;
    while (host.size() > authority && host.back() == '/') host.pop_back();
    if (host.size() <= authority || host[authority] == '/') return std::string();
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
