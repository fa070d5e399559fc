/*
 * Shows one advertisement in a slot of fixed size: the cached picture first if there is one, then
 * whatever the server answers. show() starts both paths; a good answer goes through httpcallback,
 * parseAdvert, decodePicture and PromoPictures to pictureStored, which writes the cache keys.
 * Results are announced by a notification that doShow receives, matching banners by tag, and
 * _isShow tells it whether to draw the cached advert or a failure text. Two flags,
 * _freshPictureStored and _answerFailed, settle the race between shrinking an old cached picture
 * and the network answer. Asynchronous callbacks hold a reference to the banner until they have
 * run.
 */
#include "game/more/BannerADS.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <new>

#include "engine/base/Base64.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/RefPtr.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Touch.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/render/Image.h"
#include "engine/render/ImageResize.h"
#include "engine/render/Label.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/ScrollView.h"
#include "game/app/ParentsGateLayer.h"
#include "game/more/PromoJson.h"
#include "game/more/PromoPictures.h"
#include "game/more/PromoServers.h"
#include "game/platform/JNItools.h"
#include "rapidjson/document.h"

const char* const BannerADS::kFailureText = "加载失败";

namespace {

const char* const kShowState = "showState";
const char* const kSpinnerPicture = "plugins/ads/ads_loading.png";
const eng::Color3B kPressedTint(166, 166, 166);
constexpr std::size_t kMaxNameBytes = 128;

// A missing member and one that is not a string both give an empty string, so callers need no
// separate check. The explicit length keeps text that contains a zero byte whole.
std::string memberString(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::string();
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

bool endsWithPictureExtension(const std::string& name) {
    std::string ext = eng::FileUtils::getFileExtension(name);
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg";
}

}  // namespace

// Returns null when the slot picture cannot be loaded. The result is autoreleased, so the caller
// must add it to a parent or retain it to keep it.
BannerADS* BannerADS::createWithTexture(const std::string& file, float width, float height) {
    auto* banner = new (std::nothrow) BannerADS();
    if (banner && banner->initBanner(file, width, height)) {
        banner->autorelease();
        return banner;
    }
    delete banner;
    return nullptr;
}

BannerADS::~BannerADS() {
    eng::NotificationCenter::getInstance()->removeAllObservers(this);
}

bool BannerADS::initBanner(const std::string& file, float width, float height) {
    if (!initWithFile(file, eng::Rect(0, 0, width, height))) return false;
    // The size before any advertisement arrives is the slot; setTexture fits every later picture
    // into it.
    _slotSize = getContentSize();
    eng::Sprite* spinner = eng::Sprite::create(kSpinnerPicture);
    // A missing spinner picture is tolerated: the banner works without one. Otherwise it makes one
    // turn in ten seconds until doShow removes it by its tag.
    if (spinner) {
        spinner->setPosition(eng::Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
        addChild(spinner, 2, kSpinnerTag);
        spinner->runAction(eng::RepeatForever::create(eng::RotateBy::create(10.0f, 360.0f)));
    }
    return true;
}

// Builds a UserDefault key from the current tag: "%s_path" with tag "home" gives "home_path". The
// format must hold exactly one %s. The names must match those written in pictureStored.
std::string BannerADS::cacheKey(const char* format) const {
    char key[256];
    std::snprintf(key, sizeof key, format, _adsTag.c_str());
    return key;
}

void BannerADS::onEnter() {
    eng::Sprite::onEnter();
    schedule(schedule_selector(BannerADS::setenable), 0.5f);
}

void BannerADS::onExit() {
    unschedule(schedule_selector(BannerADS::setenable));
    eng::Sprite::onExit();
}

// Sets the tag that the request, the cache keys and the notification filter depend on, so it has
// to run before any of them. A request is sent even when a cached picture is displayed, which lets
// the server replace it.
void BannerADS::show(const std::string& tag) {
    _adsTag = tag;
    // Guards against a second registration when show() is called again on the same banner.
    if (!_observing) {
        _observing = eng::NotificationCenter::getInstance()->addObserver(
            this, kShowState, callfuncO_selector(BannerADS::doShow));
    }
    char url[1024];
    std::snprintf(url, sizeof url, "%s?advs_pos=%s&time_stamp=%ld", PromoServers::adsEndpoint().c_str(),
                  _adsTag.c_str(), static_cast<long>(std::clock() / 1000));
    _url = url;
    std::string path = eng::UserDefault::getInstance()->getStringForKey(cacheKey("%s_path").c_str(), "");
    // Both flags describe the coming request, so they are cleared before it is sent and before the
    // reduction below can look at them.
    _freshPictureStored = false;
    _answerFailed = false;
    if (!path.empty() && isFileExist(path)) {
        if (PromoPictures::fitsLimits(path, PromoPictures::Kind::Banner)) {
            _isShow = true;
            eng::NotificationCenter::getInstance()->postNotification(kShowState, this);
        } else {
            // Cached by an older version at any size: reduced once, then shown,
            // unless the server's own picture has taken its place meanwhile.
            // An answer that failed first leaves the cached picture to show, as
            // it would had the picture come first: the failure stands (a tap
            // fetches again).
            PromoPictures::getInstance()->reduceInPlace(
                path, PromoPictures::Kind::Banner,
                [this, hold = eng::RefPtr<BannerADS>(this), path](bool stored) {
                    // If the new picture arrived first, the keys already point to it and
                    // pictureStored has announced it, so this late completion has nothing to do.
                    if (!stored || _freshPictureStored) return;
                    // The file was rewritten under the same path, so a texture loaded from its
                    // earlier content must be dropped before it is drawn.
                    eng::TextureCache::getInstance()->removeTextureForKey(path);
                    if (_answerFailed) {
                        removeChildByTag(kSpinnerTag);
                        // Called directly instead of through the notification, because _isShow
                        // must stay false: that is what makes a tap fetch again instead of opening
                        // the page.
                        showCachedAdvert();
                        return;
                    }
                    _isShow = true;
                    eng::NotificationCenter::getInstance()->postNotification(kShowState, this);
                });
        }
    }
    getAds_thread_start();
}

// Also called by a tap after a failure, reusing the address built in show(). The parameters travel
// in that address, so the POST body is empty.
void BannerADS::getAds_thread_start() {
    eng::HttpRequest* request = eng::HttpRequest::create();
    request->setRequestType(eng::HttpRequest::Type::POST);
    request->setUrl(_url);
    request->setRequestData("", 0);
    // The tag travels with the request, so the answer is filed under the tag it was asked for even
    // if show() has since been given another.
    request->setTag(_adsTag);
    request->setConnectTimeoutMs(PromoServers::kConnectTimeoutMs);
    request->setTotalTimeoutMs(PromoServers::kTotalTimeoutMs);
    request->setMaxResponseSize(PromoServers::kMaxAdvertBytes);
    request->setResponseCallback(
        [this, hold = eng::RefPtr<BannerADS>(this)](eng::HttpClient* client, eng::HttpResponse* response) {
            httpcallback(client, response);
        });
    eng::HttpClient::getInstance()->send(request);
}

// Accepts an answer whose "code" is the string "0" (a numeric 0 is refused) and whose "obj" is an
// object. Missing texts inside "obj" come out empty and still count as success; an empty imageByte
// is then turned down by decodePicture. On failure the output is left blank, not holding an
// earlier advert.
bool BannerADS::parseAdvert(const std::string& body, Advert& out) {
    out = Advert();
    rapidjson::Document document;
    if (!PromoJson::parse(document, body) || !document.IsObject()) return false;
    auto code = document.FindMember("code");
    if (code == document.MemberEnd() || !code->value.IsString() ||
        std::string(code->value.GetString()) != "0")
        return false;
    auto obj = document.FindMember("obj");
    if (obj == document.MemberEnd() || !obj->value.IsObject()) return false;
    out.description = memberString(obj->value, "description");
    out.hrefUrl = memberString(obj->value, "hrefUrl");
    out.url = memberString(obj->value, "url");
    out.imageByte = memberString(obj->value, "imageByte");
    return true;
}

// Turns the server's picture address into a plain file name for the writable folder. "a/b/pic.png"
// gives "pic.png"; "a/b/pic.gif" with tag "home_1" fails the extension test and gives
// "ads_home_1.png". A tag with no usable character falls back to "ads_banner.png".
std::string BannerADS::cacheFileName(const std::string& imageUrl, const std::string& tag) {
    std::size_t slash = imageUrl.find_last_of('/');
    std::string name = slash == std::string::npos ? imageUrl : imageUrl.substr(slash + 1);
    // The name comes from the network and is appended to a folder path, so parent steps, hidden
    // names, overlong names and foreign extensions are refused.
    bool safe = !name.empty() && name.size() <= kMaxNameBytes && name.find("..") == std::string::npos &&
                name[0] != '.' && endsWithPictureExtension(name);
    for (char c : name) {
        // Without the cast, bytes of non-ASCII letters could be negative where char is signed, and
        // would be taken for control characters.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '/' || c == '\\' || c == ':') safe = false;
    }
    if (safe) return name;
    std::string cleanTag;
    for (char c : tag) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_')
            cleanTag += c;
        if (cleanTag.size() >= 64) break;
    }
    return "ads_" + (cleanTag.empty() ? std::string("banner") : cleanTag) + ".png";
}

// The type is judged from the decoded bytes, not from the file name. Each failure empties the
// output, so a caller cannot pick up half-decoded data.
bool BannerADS::decodePicture(const std::string& base64, std::vector<unsigned char>& bytes) {
    bytes.clear();
    if (!eng::Base64::decode(base64, bytes, eng::Base64::LineBreaks::Skip) || bytes.empty()) {
        bytes.clear();
        return false;
    }
    eng::Image::Format format = eng::Image::detectFormat(bytes.data(), bytes.size());
    if (format != eng::Image::Format::PNG && format != eng::Image::Format::JPEG) {
        bytes.clear();
        return false;
    }
    return true;
}

void BannerADS::httpcallback(eng::HttpClient* /*client*/, eng::HttpResponse* response) {
    if (!response) return;
    // A failed transfer clears _isShow, so doShow puts up the failure text and a later tap fetches
    // again. The answers turned down further below return without touching the flags, so a cached
    // advert on display stays as it is.
    if (!response->isSucceed()) {
        _answerFailed = true;
        _isShow = false;
        eng::NotificationCenter::getInstance()->postNotification(kShowState, this);
        return;
    }
    const std::string body = response->getResponseDataString();
    if (body.empty()) return;
    Advert advert;
    if (!parseAdvert(body, advert)) return;

    const std::string tag = response->getHttpRequest()->getTag();
    std::vector<unsigned char> picture;
    if (!decodePicture(advert.imageByte, picture)) {
        eng::log("BannerADS: the advertisement of %s carries no valid picture", tag.c_str());
        return;
    }
    const std::string path =
        eng::FileUtils::getInstance()->getWritablePath() + cacheFileName(advert.url, tag);
    advert.imageByte.clear();  // decoded already; the completion keeps only the texts
    // Checked whole, reduced if it is too big and written off the main thread;
    // the cache keys only change once the file is in place.
    PromoPictures::getInstance()->store(
        std::move(picture), PromoPictures::Kind::Banner, path,
        [this, hold = eng::RefPtr<BannerADS>(this), tag, path, advert](bool stored) {
            if (!stored) {
                eng::log("BannerADS: the advertisement of %s carries no usable picture", tag.c_str());
                return;
            }
            pictureStored(tag, path, advert);
        });
}

// Runs once the picture file is in place. The keys are built from the request's tag and not
// through cacheKey(), which would use the banner's current one.
void BannerADS::pictureStored(const std::string& tag, const std::string& path, const Advert& advert) {
    // A picture rewritten under the same name must not come back stale from the cache.
    eng::TextureCache::getInstance()->removeTextureForKey(path);

    eng::UserDefault* store = eng::UserDefault::getInstance();
    char key[256];
    std::snprintf(key, sizeof key, "%s_path", tag.c_str());
    store->setStringForKey(key, path);
    std::snprintf(key, sizeof key, "%s_description", tag.c_str());
    store->setStringForKey(key, advert.description);
    std::snprintf(key, sizeof key, "%s_hrefurl", tag.c_str());
    store->setStringForKey(key, advert.hrefUrl);
    store->flush();

    // Set before the notification: a reduction still running from show() then leaves this picture
    // alone, and an earlier failure no longer counts.
    _freshPictureStored = true;
    _answerFailed = false;
    _isShow = true;
    eng::NotificationCenter::getInstance()->postNotification(kShowState, this);
}

// Receives the notifications of all banners, so it ignores senders with another tag. Touch
// handling is installed at the first result, which means a banner still waiting for one does not
// react to taps.
void BannerADS::doShow(eng::Ref* object) {
    auto* sender = dynamic_cast<BannerADS*>(object);
    if (!sender || sender->getADSTag() != _adsTag) return;
    if (!_touchListener) setCanTouch();
    removeChildByTag(kSpinnerTag);
    if (_isShow) {
        showCachedAdvert();
    } else {
        eng::Label* label = eng::Label::createWithSystemFont(kFailureText, "Arial", 40);
        if (!label) return;
        label->setTextColor(eng::Color4B::BLACK);
        label->setPosition(eng::Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
        addChild(label, 2);
        // The text stays for two seconds, fades in 0.2 and removes itself, so repeated failures do
        // not pile up labels.
        label->runAction(eng::Sequence::create(eng::DelayTime::create(2.0f), eng::FadeOut::create(0.2f),
                                               eng::RemoveSelf::create()));
    }
}

// Leaves _isShow alone, since show() also uses it after a failed answer. With no stored path or an
// unloadable file the present picture stays, while the link and description are still read from
// the store.
void BannerADS::showCachedAdvert() {
    eng::UserDefault* store = eng::UserDefault::getInstance();
    std::string path = store->getStringForKey(cacheKey("%s_path"), "");
    eng::Texture2D* texture = path.empty() ? nullptr : eng::TextureCache::getInstance()->addImage(path);
    if (texture) setTexture(texture);
    _hrefUrl = store->getStringForKey(cacheKey("%s_hrefurl"), "");
    _description = store->getStringForKey(cacheKey("%s_description"), "");
}

void BannerADS::setCanTouch() {
    if (!_touchListener) {
        _touchListener = eng::EventListenerTouchOneByOne::create();
        // Touches pass on to what lies beneath, so a list containing the banner can still be
        // scrolled from it.
        _touchListener->setSwallowTouches(false);
        _touchListener->onTouchBegan = [this](eng::Touch* touch, eng::Event*) {
            if (!_isEnable || !containsTouchLocation(touch)) return false;
            setColor(kPressedTint);
            return true;
        };
        _touchListener->onTouchMoved = [this](eng::Touch* touch, eng::Event*) {
            // Leaving the banner removes the pressed tint; coming back during the same touch does
            // not restore it.
            if (!containsTouchLocation(touch)) setColor(eng::Color3B::WHITE);
        };
        _touchListener->onTouchEnded = [this](eng::Touch*, eng::Event*) {
            setColor(eng::Color3B::WHITE);
            if (!_isEnable) return;
            if (_isShow) {
                // Copied, because the parents' question is answered later: the page opened is the
                // one shown at the tap, and the callback does not depend on the banner still
                // existing.
                const std::string address = _hrefUrl;
                ParentsGateLayer::ask("广告网页", [address] {
                    JNItools::callJavaStaticStringMathod("sendMSG_OpenURL", address.c_str());
                });
            } else {
                getAds_thread_start();
            }
        };
        _touchListener->onTouchCancelled = [](eng::Touch*, eng::Event*) {};
        eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(
            _touchListener, this);
    }
    _isEnable = true;
}

// Runs every half second between onEnter and onExit and switches taps on again.
void BannerADS::setenable(float /*dt*/) {
    _isEnable = true;
}

bool BannerADS::isFileExist(const std::string& path) {
    if (path.empty()) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

void BannerADS::setTexture(eng::Texture2D* texture) {
    eng::Sprite::setTexture(texture);
    // Until the slot size is known there is nothing to fit into, and the base class's own layout
    // stands.
    if (!texture || _slotSize.width <= 0 || _slotSize.height <= 0) return;
    // Whatever size the server sent, the picture is drawn inside the slot,
    // as large as its aspect allows, centred.
    const eng::Size picture = texture->getContentSize();
    // For a slot of 200 by 100 and a picture of 400 by 400 the scale is 0.25: the picture is drawn
    // 100 by 100, starting at x 50 and y 0.
    const float scale =
        eng::ImageResize::fitScale(picture.width, picture.height, _slotSize.width, _slotSize.height);
    const float w = picture.width * scale, h = picture.height * scale;
    // The node keeps the slot's size, not the picture's, so the touch area and the centre used for
    // the failure text do not change from one advert to the next.
    setContentSize(_slotSize);
    const float x1 = (_slotSize.width - w) * 0.5f, y1 = (_slotSize.height - h) * 0.5f;
    _quad.bl.vertices = eng::Vec2(x1, y1);
    _quad.br.vertices = eng::Vec2(x1 + w, y1);
    _quad.tl.vertices = eng::Vec2(x1, y1 + h);
    _quad.tr.vertices = eng::Vec2(x1 + w, y1 + h);
}

// The rectangle is centred on the origin to match the anchor-relative point it is tested with,
// which presumes an anchor in the middle. A size of 200 by 100 spans -100 to 100 and -50 to 50.
eng::Rect BannerADS::getRect() const {
    const eng::Size size = getContentSize();
    return eng::Rect(-size.width * 0.5f, -size.height * 0.5f, size.width, size.height);
}

bool BannerADS::containsTouchLocation(eng::Touch* touch) const {
    const eng::Vec2 location = touch->getLocation();
    if (!getRect().containsPoint(convertToNodeSpaceAR(location))) return false;
    // A banner scrolled out of its strip is cut off on screen: taps there are not its own.
    for (const eng::Node* node = getParent(); node; node = node->getParent()) {
        auto* view = dynamic_cast<const eng::ScrollView*>(node);
        if (!view || !view->isClippingToBounds()) continue;
        if (!eng::Rect(eng::Vec2::ZERO, view->getViewSize())
                 .containsPoint(view->convertToNodeSpace(location)))
            return false;
    }
    return true;
}
