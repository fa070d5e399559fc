/*
 * Turns build macros into the strings the share code reads: an undefined macro stops the compile,
 * while an empty id or secret compiles and turns WeChat off. Only the secret is looked up at run
 * time, on each call, and the on/off test goes through the same lookup.
 */
#include "game/platform/share/ShareSettings.h"

#include <cstdlib>

#if !defined(TUPPO_SHARE_SITE) || !defined(TUPPO_WEIXIN_APPID) || !defined(TUPPO_WEIXIN_SECRET)
#error "the share settings must be defined by the build (game/platform/share/ShareSettings.cmake)"
#endif
// The analytics key (TUPPO_UMENG_APPKEY), the same setting GameApp starts analytics with.
#ifndef TUPPO_UMENG_APPKEY
#error "TUPPO_UMENG_APPKEY must be defined by the build"
#endif

namespace {

bool isSecret(const std::string& value) {
    if (value.size() != 32) return false;
    return value.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string ShareSettings::appKey() {
    return TUPPO_UMENG_APPKEY;
}

std::string ShareSettings::targetUrl() {
    return std::string(TUPPO_SHARE_SITE) + "/android/index.html";
}

std::string ShareSettings::weixinAppId() {
    return TUPPO_WEIXIN_APPID;
}

std::string ShareSettings::weixinAppSecret() {
    const char* fromEnvironment = std::getenv("TUPPO_WEIXIN_SECRET");
    // A malformed value, such as 31 digits or one with a capital A, is ignored and the built-in
    // secret is used.
    if (fromEnvironment && isSecret(fromEnvironment)) return fromEnvironment;
    return builtInWeixinAppSecret();
}

std::string ShareSettings::builtInWeixinAppSecret() {
    return TUPPO_WEIXIN_SECRET;
}

bool ShareSettings::isWeixinOn() {
    return !weixinAppId().empty() && !weixinAppSecret().empty();
}
