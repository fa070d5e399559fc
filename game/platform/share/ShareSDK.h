#pragma once

#include <string>
#include <vector>

namespace umeng {
namespace social {

// Platform codes of the share targets.
enum Platform { WEIXIN = 1, WEIXIN_CIRCLE = 2 };

// Status codes handed to the share callback.
enum ShareStatus {
    kShareStart = 100,
    kShareSuccess = 200,
    // The share was refused before it started (not configured, unknown platform).
    kShareRejected = 400,
    // The picture could not be handed over.
    kShareFailed = 500,
};

// (platform, status, message); called on the main thread.
using ShareEventHandler = void (*)(int platform, int stCode, std::string& errorMsg);

// The social-share SDK the drawing page shares its screenshots through.
// This implementation is the desktop's: a share copies the picture into the
// "Shared" folder of the writable directory, next to a text file with the
// message and the link, and reports 100 at once, then 200 (or an error
// status) on the next frame. The key, id and secret are kept, never logged;
// with any of them empty the WeChat platforms are off and every share is
// rejected (kShareRejected).
class ShareSDK {
public:
    // The process-wide SDK, set up with the application key.
    static ShareSDK* create(const std::string& appKey);

    void setTargetUrl(const std::string& url);
    void setWeiXinAppInfo(const std::string& appId, const std::string& appSecret);
    void setPlatforms(const std::vector<int>& platforms);
    void directShare(int platform, const std::string& text, const std::string& imagePath,
                     ShareEventHandler callback);

    // Where the desktop share puts its copies (writable directory + "Shared/").
    static std::string sharedFolder();

private:
    ShareSDK() = default;
    bool isConfigured() const;

    std::string _appKey;
    std::string _targetUrl;
    std::string _weixinId;
    std::string _weixinSecret;
    std::vector<int> _platforms;
};

}  // namespace social
}  // namespace umeng
