#pragma once

#include <cstddef>
#include <string>

// Where the promotion pages fetch from. The hosts are build settings
// (TUPPO_ADS_HOST, TUPPO_GOODS_HOST), overridden by the environment variables
// of the same names; only the paths and queries below belong to the game.
// Hosts are https; plain http is accepted only for this machine (the
// stand-in server of tests and desktop runs).
class PromoServers {
public:
    // "scheme://host[:port]" without a trailing "/".
    static std::string adsHost();
    static std::string goodsHost();

    // The advertising endpoint: adsHost() + "/advertise/fetchAdvertise".
    static std::string adsEndpoint();
    // The goods list: goodsHost() + "/goods/goodsinfo?platform=2".
    static std::string goodsListUrl();

    // Limits of every promotion download (lists, pictures, advertisements).
    static constexpr long kConnectTimeoutMs = 5000;
    static constexpr long kTotalTimeoutMs = 15000;
    static constexpr std::size_t kMaxListBytes = 256u * 1024u;
    static constexpr std::size_t kMaxIconBytes = 1024u * 1024u;
    // An advertisement carries its picture in Base64 inside the JSON.
    static constexpr std::size_t kMaxAdvertBytes = 4u * 1024u * 1024u;

    // An outside value made into a usable host: blanks trimmed, a missing
    // scheme becomes https:// (http:// for this machine), trailing "/"
    // dropped; "" when unusable, including http to another machine.
    static std::string normaliseHost(const std::string& value);
    // True for "localhost", "127.x.x.x" and "[::1]", with or without a port.
    static bool isLoopbackHost(const std::string& authority);
};
