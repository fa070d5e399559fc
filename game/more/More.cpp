/*
 * Builds the more-apps page from bundled pictures, an app list read from a data file and four web
 * banners. The list is loaded into _appinfos first, and the icon grid then takes its names from it
 * by index; a tapped icon uses the same index to describe its app to the host, after the parents'
 * gate. Banners sit in a scroll view whose scroll events come back to this layer. Entering and
 * leaving the page bracket a "more" level in the statistics, and both the home button and the Back
 * key end in HomeButtonTouch::goHome().
 */
#include "game/more/More.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/render/Label.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "engine/ui/ScrollView.h"
#include "game/app/GameApp.h"
#include "game/app/ParentsGateLayer.h"
#include "game/app/Resourses.h"
#include "game/more/BannerADS.h"
#include "game/more/HomeButtonTouch.h"
#include "game/more/PromoJson.h"
#include "game/more/QRVAppInfo.h"
#include "game/platform/JNItools.h"
#include "game/platform/umeng/MobClickCpp.h"
#include "rapidjson/document.h"

namespace {

const eng::Color3B kPressedTint(166, 166, 166);

// A missing or non-string member reads as "", so an incomplete entry still yields an app. The
// explicit length keeps text after an embedded zero character.
std::string memberString(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) return std::string();
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// The value inside "…": the host reads the description as JSON-like text.
std::string escaped(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the "< 0x20"
        // test; as unsigned they are copied unchanged, so Chinese names survive.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

eng::Scene* More::createScene() {
    More* layer = More::create();
    if (!layer) return nullptr;
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    scene->addChild(layer);
    return scene;
}

// The layer is autoreleased after init() succeeds; on failure it is deleted here and the caller
// gets null.
More* More::create() {
    auto* layer = new (std::nothrow) More();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

More::~More() = default;

// getAppinfos() must run before makeAppItem(), which reads the names while creating the labels.
// The title bar may be missing, but without the banner strip init() fails and no page is created.
bool More::init() {
    if (!eng::Layer::init()) return false;
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const Resourses* res = Resourses::getInstance();

    addChild(eng::LayerColor::create(eng::Color4B(231, 231, 231, 255), visible.width, visible.height), 0);

    eng::Scale9Sprite* titleBar = eng::Scale9Sprite::create(res->image.more_title_bar);
    if (titleBar) {
        titleBar->setContentSize(eng::Size(visible.width, 124));
        // Half of the height of 124 below the top edge, so the bar touches the top of the visible
        // area.
        titleBar->setPosition(eng::Vec2(origin.x + visible.width * 0.5f, origin.y + visible.height - 62));
        addChild(titleBar, 1);
    }

    makeADSItem();
    initSprites();
    getAppinfos();
    makeAppItem();
    return _adsContainer != nullptr;
}

// The early returns leave _adsContainer null, which init() reports as failure. The placeholder's
// size sets the spacing of the strip, while the banners' own slots are fixed at 448 x 224.
void More::makeADSItem() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const Resourses* res = Resourses::getInstance();

    eng::Texture2D* placeholder = eng::TextureCache::getInstance()->addImage(res->image.ads_ggw_default);
    if (!placeholder) return;
    const float w = placeholder->getContentSize().width;
    const float h = placeholder->getContentSize().height;

    eng::Node* container = eng::Node::create();
    container->setPosition(eng::Vec2(origin.x + visible.width * 0.5f, origin.y + visible.height - 280));
    addChild(container, 2);

    eng::Scale9Sprite* background = eng::Scale9Sprite::create(res->image.more_scrolle_bg);
    float backgroundHeight = 312;
    if (background) {
        background->setContentSize(eng::Size(visible.width, 312));
        background->setPosition(eng::Vec2::ZERO);
        container->addChild(background, 1);
        backgroundHeight = background->getContentSize().height;
    }

    eng::ScrollView* view = eng::ScrollView::create(eng::Size(visible.width - 140, backgroundHeight - 70));
    if (!view) return;
    view->setTag(kScrollViewTag);
    view->setAnchorPoint(eng::Vec2::ZERO);
    // With a placeholder 448 wide the content is (448 + 40) * 4 = 1952 wide, and the banner
    // centres below fall at 244, 712, 1180 and 1648. The content is also made four rows high
    // though one is used; scrollViewDidScroll() holds it at height 0.
    view->setContentSize(eng::Size((w + 40) * 4, (h + 40) * 4));
    // The container stands at the strip's centre, so moving the view back by half its size centres
    // it there.
    view->setPosition(eng::Vec2(-view->getViewSize().width * 0.5f, -view->getViewSize().height * 0.5f));
    view->setContentOffset(eng::Vec2::ZERO);
    view->setDelegate(this);
    container->addChild(view, 2);

    for (int i = 0; i < kBannerCount; ++i) {
        BannerADS* banner = BannerADS::createWithTexture(res->image.ads_ggw_default, 448, 224);
        if (!banner) continue;
        char tag[16];
        std::snprintf(tag, sizeof tag, "android%d", i + 1);
        banner->show(tag);
        banner->setPosition(eng::Vec2(w * 0.5f + 20 + i * (w + 20), h * 0.5f + 20));
        // Tags 10 to 13 are how scrollViewDidScroll() finds the banners again; a banner that could
        // not be created leaves its tag unused.
        view->addChild(banner, 2, kFirstBannerTag + i);
    }
    _adsContainer = container;
}

void More::initSprites() {
    eng::Director* director = eng::Director::getInstance();
    const eng::Size visible = director->getVisibleSize();
    const eng::Vec2 origin = director->getVisibleOrigin();
    const Resourses* res = Resourses::getInstance();

    eng::Sprite* home = eng::Sprite::create(res->image.p_ui_button_home);
    if (home) {
        home->setPosition(eng::Vec2(origin.x + 106, origin.y + visible.height - 55));
        addChild(home, 10, HomeButtonTouch::kPictureTag);
    }
    eng::LayerColor* hitArea = eng::LayerColor::create(eng::Color4B(100, 100, 100, 0), 150, 150);
    // Shifted by half of 150 to centre the transparent square on the home picture, whose position
    // is the same point.
    hitArea->setPosition(eng::Vec2(origin.x + 106, origin.y + visible.height - 55) - eng::Vec2(75, 75));
    addChild(hitArea, 10, HomeButtonTouch::kHitAreaTag);

    eng::Sprite* title = eng::Sprite::create(res->image.more_title);
    if (title) {
        title->setPosition(eng::Vec2(origin.x + visible.width * 0.5f, origin.y + visible.height - 61));
        addChild(title, 10);
    }
    HomeButtonTouch::attach(hitArea, [this] { delayCallback(); });
}

// Entries that are not objects are dropped and later ones move up. Since icons and apps are
// matched by index, a bad second entry would put the third app's name and address under icon2.png.
std::vector<QRVAppInfo*> More::parseAppinfos(const std::string& json) {
    std::vector<QRVAppInfo*> list;
    rapidjson::Document document;
    if (!PromoJson::parse(document, json) || !document.IsObject()) return list;
    auto apps = document.FindMember("appinfos");
    if (apps == document.MemberEnd() || !apps->value.IsArray()) return list;
    for (const auto& entry : apps->value.GetArray()) {
        if (!entry.IsObject()) continue;
        QRVAppInfo* info = QRVAppInfo::create(memberString(entry, "name"), memberString(entry, "icon"),
                                              memberString(entry, "url"));
        if (info) list.push_back(info);
    }
    return list;
}

void More::getAppinfos() {
    std::string json =
        eng::FileUtils::getInstance()->getStringFromFile(Resourses::getInstance()->moreAppsData);
    // Appends without clearing, so a second call would list the apps twice. The RefPtr elements
    // keep the autoreleased entries alive as long as the page.
    for (QRVAppInfo* info : parseAppinfos(json)) _appinfos.push_back(info);
}

// Creates a fixed number of cells whatever the data file holds. A cell whose picture cannot be
// loaded is skipped together with its label, and the other cells keep their places.
void More::makeAppItem() {
    const Resourses* res = Resourses::getInstance();
    for (int i = 0; i < kAppCount; ++i) {
        char picture[64];
        std::snprintf(picture, sizeof picture, "more/image/icon%d.png", i + 1);
        eng::Sprite* normal = eng::Sprite::create(picture);
        // A second sprite of the same picture, because the pressed state is tinted separately.
        eng::Sprite* selected = eng::Sprite::create(picture);
        if (!normal || !selected) continue;
        normal->setScale(0.85f);
        selected->setScale(0.85f);
        selected->setColor(kPressedTint);
        eng::MenuItemSprite* item =
            eng::MenuItemSprite::create(normal, selected, [this, i](eng::Ref*) { downOne(i); });
        if (!item) continue;
        item->setTag(kFirstAppTag + i);
        eng::Menu* menu = eng::Menu::createWithItem(item);
        // Seven icons to a row, rows 290 apart going down. For i = 9 the column is 2 and the row
        // 1, giving x = 2 * 260 + 196 = 716 and y = 520 - 290 = 230.
        const float x = static_cast<float>((i % 7) * 260 + 196);
        const float y = static_cast<float>(520 - (i / 7) * 290);
        menu->setPosition(eng::Vec2(x, y));
        item->setPosition(eng::Vec2::ZERO);
        addChild(menu, 2, kFirstAppTag + i);

        // With fewer apps than icons the remaining icons get an empty label; tapping one reaches
        // the range check in downOne().
        const std::string name =
            i < static_cast<int>(_appinfos.size()) ? _appinfos[i]->getName() : std::string();
        eng::Label* label = eng::Label::createWithTTF(name, res->font, 26);
        if (label) {
            label->setTextColor(eng::Color4B::BLACK);
            label->setPosition(eng::Vec2(x - 20, y - 160));
            addChild(label, 2);
        }
    }
}

std::string More::describeApp(const QRVAppInfo& app) {
    return "{    \"name\":\"" + escaped(app.getName()) + "\",    \"url\":\"" + escaped(app.getUrl()) +
           "\",    \"icon\":\"" + escaped(app.getIcon()) + "\"}";
}

// The index comes from the icon grid, which can be longer than the app list, so it is checked
// before use.
void More::downOne(int index) {
    if (index < 0 || index >= static_cast<int>(_appinfos.size())) {
        eng::log("More: no app %d in the data file", index);
        return;
    }
    // Built now and captured by value, so the gate's callback needs neither this page nor its list
    // when it runs.
    const std::string app = describeApp(*_appinfos[index]);
    ParentsGateLayer::ask(_appinfos[index]->getName() + " 的下载页",
                          [app] { JNItools::callJavaStaticStringMathod("sendMSG_DownApp", app.c_str()); });
}

void More::delayCallback() {
    HomeButtonTouch::goHome();
}

void More::scrollViewDidScroll(eng::ScrollView* view) {
    eng::Node* container = view->getContainer();
    if (!container) return;
    // Undoes vertical movement, leaving the strip to scroll sideways.
    if (container->getPositionY() != 0) container->setPositionY(0);
    for (int i = 0; i < kBannerCount; ++i) {
        // The cast gives null for a tag without a banner, so gaps in the strip are passed over.
        // The enabled flag is cleared on each scroll event, and nothing in this class sets it
        // again.
        if (auto* banner = dynamic_cast<BannerADS*>(container->getChildByTag(kFirstBannerTag + i)))
            banner->setIsEnable(false);
    }
}

void More::onEnter() {
    eng::Layer::onEnter();
    umeng::MobClickCpp::startLevel("more");
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    // A layer can enter more than once; the check prevents a second key listener, which would make
    // one Back press go home twice.
    if (!dispatcher->hasEventListenersForTarget(this)) {
        eng::EventListenerKeyboard* keys = eng::EventListenerKeyboard::create();
        keys->onKeyReleased = [](eng::EventKeyboard::KeyCode key, eng::Event*) {
            if (key == eng::EventKeyboard::KeyCode::KEY_BACK) HomeButtonTouch::goHome();
        };
        dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    }
}

void More::onExit() {
    // Closes the level opened in onEnter(); both calls must use the same name.
    umeng::MobClickCpp::finishLevel("more");
    eng::Layer::onExit();
}
