#pragma once

#include <string>

// The share settings of this build. The key is the analytics key; the site,
// the WeChat id and the secret are CMake cache variables (TUPPO_SHARE_SITE,
// TUPPO_WEIXIN_APPID, TUPPO_WEIXIN_SECRET) compiled into this class's source.
// The secret has no default: without one, sharing to WeChat is off. The
// environment variable TUPPO_WEIXIN_SECRET (32 hex digits) overrides it.
class ShareSettings {
public:
    static std::string appKey();
    // The shared link: the site's "/android/index.html".
    static std::string targetUrl();
    static std::string weixinAppId();
    // The environment's secret, else the build's; "" when there is none.
    static std::string weixinAppSecret();
    // What the build itself carries ("" unless set when configuring).
    static std::string builtInWeixinAppSecret();
    // Sharing to WeChat needs both the id and the secret.
    static bool isWeixinOn();
};
