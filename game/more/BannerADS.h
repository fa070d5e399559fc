#pragma once

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/render/Sprite.h"

namespace eng {
class EventListenerTouchOneByOne;
class HttpClient;
class HttpResponse;
class Touch;
}  // namespace eng

// A tappable web banner for one position tag ("android1".."android4"). The
// last advertisement of a tag is cached (picture file in the writable
// directory, address and text in the settings store) and shown at once on
// the next visit while a fresh one is fetched. Tapping a shown banner opens
// its address through the host; tapping one with nothing loaded fetches again.
class BannerADS : public eng::Sprite {
public:
    // What an advertisement answer carries.
    struct Advert {
        std::string description;
        std::string hrefUrl;
        std::string url;
        std::string imageByte;
    };

    static BannerADS* createWithTexture(const std::string& file, float width, float height);
    ~BannerADS() override;

    void show(const std::string& tag);
    void getAds_thread_start();
    void httpcallback(eng::HttpClient* client, eng::HttpResponse* response);
    void doShow(eng::Ref* object);
    void setCanTouch();
    void setenable(float dt);
    static bool isFileExist(const std::string& path);
    // The banner's slot (the size it was created with), centred on its
    // anchor point: what a tap must hit, whatever the picture's size.
    eng::Rect getRect() const;
    bool containsTouchLocation(eng::Touch* touch) const;

    const std::string& getURL() const { return _url; }
    void setURL(const std::string& url) { _url = url; }
    const std::string& getDescription() const { return _description; }
    void setDescription(const std::string& text) { _description = text; }
    const std::string& getHrefUrl() const { return _hrefUrl; }
    void setHrefUrl(const std::string& url) { _hrefUrl = url; }
    const std::string& getADSTag() const { return _adsTag; }
    void setADSTag(const std::string& tag) { _adsTag = tag; }
    bool getIsShow() const { return _isShow; }
    void setIsShow(bool show) { _isShow = show; }
    bool getIsEnable() const { return _isEnable; }
    void setIsEnable(bool enable) { _isEnable = enable; }
    eng::EventListenerTouchOneByOne* getTouchListener() const { return _touchListener; }

    // Shows the picture fitted into the slot (aspect kept, centred); the
    // banner keeps the slot's size.
    void setTexture(eng::Texture2D* texture) override;
    using eng::Sprite::setTexture;

    void onEnter() override;
    void onExit() override;

    static constexpr int kSpinnerTag = 1;
    static const char* const kFailureText;  // "加载失败"

    // --- checks on what the server sends ---
    // False unless the body is an object with "code" "0" and an object "obj";
    // missing or non-string members of "obj" read as "".
    static bool parseAdvert(const std::string& body, Advert& out);
    // The cache file name for an image address: the part after its last "/"
    // when that is a plain picture file name (no "..", no separators or
    // control characters, a .png/.jpg/.jpeg ending, at most 128 bytes);
    // otherwise "ads_<tag>.png" (the tag reduced to letters, digits, "-", "_").
    static std::string cacheFileName(const std::string& imageUrl, const std::string& tag);
    // Decodes the Base64 payload; true only for bytes that start as a PNG or
    // JPEG picture (the whole picture is checked when it is stored).
    static bool decodePicture(const std::string& base64, std::vector<unsigned char>& bytes);

protected:
    BannerADS() = default;
    bool initBanner(const std::string& file, float width, float height);
    std::string cacheKey(const char* format) const;
    void pictureStored(const std::string& tag, const std::string& path, const Advert& advert);
    // The picture, address and text cached under ADSTag onto the banner.
    void showCachedAdvert();

    std::string _url;
    std::string _description;
    std::string _hrefUrl;
    std::string _adsTag;
    bool _isShow = false;
    bool _isEnable = false;
    eng::EventListenerTouchOneByOne* _touchListener = nullptr;
    bool _observing = false;
    eng::Size _slotSize;
    // Since show(): the server's picture is in the cache; the last answer failed.
    bool _freshPictureStored = false;
    bool _answerFailed = false;
};
