#include "game/platform/share/ShareSettings.h"

#include "game/app/GameApp.h"

#if !defined(TUPPO_SHARE_SITE) || !defined(TUPPO_WEIXIN_APPID) || !defined(TUPPO_WEIXIN_SECRET)
#error "the share settings must be defined by the build (game/platform/share/ShareSettings.cmake)"
#endif

std::string ShareSettings::appKey() {
    return GameApp::analyticsAppKey();
}

std::string ShareSettings::targetUrl() {
    return std::string(TUPPO_SHARE_SITE) + "/android/index.html";
}

std::string ShareSettings::weixinAppId() {
    return TUPPO_WEIXIN_APPID;
}

std::string ShareSettings::weixinAppSecret() {
    return TUPPO_WEIXIN_SECRET;
}
