#pragma once

#include <string>

// The share settings of this build. The key is the analytics key; the site,
// the WeChat id and the secret are CMake cache variables (TUPPO_SHARE_SITE,
// TUPPO_WEIXIN_APPID, TUPPO_WEIXIN_SECRET) compiled into this class's source.
class ShareSettings {
public:
    static std::string appKey();
    // The shared link: the site's "/android/index.html".
    static std::string targetUrl();
    static std::string weixinAppId();
    static std::string weixinAppSecret();
};
