/*
 * Checks a share request and then hands the picture to the browser page or, in other builds,
 * writes a copy with its text into the Shared folder. The settings live in the one object that
 * create returns and have to be in place before directShare is called. Each way out of directShare
 * gives one final status through report, which delivers it later on the main thread. Without a
 * callback the share still runs, only unreported.
 */
#include "game/platform/share/ShareSDK.h"

#include <algorithm>

#include "engine/base/Data.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"

#ifdef __EMSCRIPTEN__
extern "C" int tuppo_web_share(const char* path, const char* text, const char* url);
#endif

namespace umeng {
namespace social {

namespace {

// The result of a share reaches the game on the main thread, a frame later,
// the way the phone's SDK answers after its dialog.
void report(ShareEventHandler callback, int platform, int status, const std::string& message) {
    if (!callback) return;
    eng::Director::getInstance()->performFunctionInMainThread([callback, platform, status, message] {
        // The captures of this lambda are const, so the handler gets a copy it can modify.
        std::string text = message;
        callback(platform, status, text);
    });
}

// "a/b.png" gives "b.png" and "b.png" stays as it is; "a/" gives an empty name, which directShare
// turns down.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// There is one static object, which callers must not delete. A further call replaces only the key
// and keeps the other settings.
ShareSDK* ShareSDK::create(const std::string& appKey) {
    static ShareSDK sdk;
    sdk._appKey = appKey;
    return &sdk;
}

void ShareSDK::setTargetUrl(const std::string& url) {
    _targetUrl = url;
}

void ShareSDK::setWeiXinAppInfo(const std::string& appId, const std::string& appSecret) {
    _weixinId = appId;
    _weixinSecret = appSecret;
}

void ShareSDK::setPlatforms(const std::vector<int>& platforms) {
    _platforms = platforms;
}

bool ShareSDK::isConfigured() const {
    return !_appKey.empty() && !_weixinId.empty() && !_weixinSecret.empty();
}

std::string ShareSDK::sharedFolder() {
    return eng::FileUtils::getInstance()->getWritablePath() + "Shared/";
}

void ShareSDK::directShare(int platform, const std::string& text, const std::string& imagePath,
                           ShareEventHandler callback) {
    if (!isConfigured()) {
        // An empty key, id or secret means sharing is off in this build.
        static bool logged = false;
        if (!logged) {
            eng::log("share: sharing to WeChat is off (no application key, id or secret configured)");
            logged = true;
        }
        report(callback, platform, kShareRejected, "share: sharing to this platform is off");
        return;
    }
    // The list has to name the platform; before setPlatforms fills it, every request that gets
    // this far is rejected.
    if (std::find(_platforms.begin(), _platforms.end(), platform) == _platforms.end()) {
        report(callback, platform, kShareRejected,
               "share: platform " + std::to_string(platform) + " is not enabled");
        return;
    }
    // Start is reported directly, before directShare returns, so it comes ahead of the queued
    // final status. Rejected requests get no start.
    if (callback) {
        std::string started;
        callback(platform, kShareStart, started);
    }

    eng::FileUtils* files = eng::FileUtils::getInstance();
    eng::Data picture = files->getDataFromFile(imagePath);
    const std::string folder = sharedFolder();
    const std::string name = baseName(imagePath);
    // The picture is read before anything is written, so an unreadable one leaves no file behind.
    if (picture.isNull() || name.empty()) {
        eng::log("share: cannot read %s", imagePath.c_str());
        report(callback, platform, kShareFailed, "share: cannot read the picture");
        return;
    }
#ifdef __EMSCRIPTEN__
    // In a browser the page shares the picture (Web Share where the browser has it, else a download).
    const std::string full =
        eng::FileUtils::isAbsolutePath(imagePath) ? imagePath : files->fullPathForFilename(imagePath);
    // Zero from the page means that it did not take the picture.
    if (!tuppo_web_share(full.c_str(), text.c_str(), _targetUrl.c_str())) {
        report(callback, platform, kShareFailed, "share: the page could not take the picture");
        return;
    }
    eng::log("share: %s handed to the browser for platform %d", name.c_str(), platform);
    report(callback, platform, kShareSuccess, "");
    (void)folder;
    return;
#endif
    // "page.png" gives "page", so the text goes to "page.txt" beside the picture. Without a dot
    // rfind gives npos and the whole name is kept.
    const std::string stem = name.substr(0, name.rfind('.'));
    // The order matters: the folder must exist before the files are written, and || stops at the
    // first step that fails. Names come from the picture alone, so sharing another picture of the
    // same name uses the same two files.
    if (!files->createDirectory(folder) || !files->writeDataToFileAtomically(picture, folder + name) ||
        !files->writeStringToFileAtomically(text + "\n" + _targetUrl + "\n", folder + stem + ".txt")) {
        eng::log("share: cannot write into %s", folder.c_str());
        report(callback, platform, kShareFailed, "share: cannot write the shared copy");
        return;
    }
    eng::log("share: %s shared to platform %d", name.c_str(), platform);
    report(callback, platform, kShareSuccess, "");
}

}  // namespace social
}  // namespace umeng
