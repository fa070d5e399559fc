/*
 * Shows a pop-up over the game in one of two forms: an offer to buy with coins, or a notice that a
 * level has opened, which also closes by itself. A factory builds the content at scale zero, and
 * entering the scene pops it up and locks the input behind it. The close button, the back key and
 * the countdown share one closing flag, so the first of them wins. Removal from the scene releases
 * the lock, which is counted across all open dialogs of this class.
 */
#include "game/flygame/TostLayer.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/Label.h"
#include "engine/render/ProgressTimer.h"
#include "engine/render/ProgressTo.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/app/GameApp.h"
#include "game/app/ModalDialog.h"
#include "game/app/Resourses.h"
#include "game/app/ScoringSystem.h"
#include "game/platform/umeng/MobClickCpp.h"

using namespace eng;

namespace {

const char* const kToastSheet = "toastlayer/image/toast.plist";
const char* const kHomeSheet = "home/home.plist";

Vec2 visibleCentre() {
    Director* director = Director::getInstance();
    const Size size = director->getVisibleSize();
    return director->getVisibleOrigin() + Vec2(size.width / 2, size.height / 2);
}

void ensureSheet(const char* plist) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    // Loading is skipped when the sheet is already cached, so each dialog can ask for it at no
    // cost.
    if (!frames->isSpriteFramesWithFileLoaded(plist)) frames->addSpriteFramesWithFile(plist);
}

Label* blackLabel(const std::string& text, float size) {
    Label* label = Label::createWithTTF(text, Resourses::getInstance()->font, size);
    // The label may be null when the font cannot be loaded, so callers have to check the result.
    if (label) label->setColor(Color3B::BLACK);
    return label;
}

std::string number(int value) {
    // The longest int, -2147483648, takes 11 characters and the terminator, which fits in 16.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// A menu item whose pressed picture is the same frame at 0.9.
MenuItemSprite* frameItem(const char* frame, const MenuCallback& callback) {
    Sprite* normal = Sprite::createWithSpriteFrameName(frame);
    Sprite* pressed = Sprite::createWithSpriteFrameName(frame);
    // Two separate sprites are needed because the item holds both pictures at once. If the frame
    // is missing there is no item at all.
    if (!normal || !pressed) return nullptr;
    pressed->setScale(0.9f);
    return MenuItemSprite::create(normal, pressed, callback);
}

}  // namespace

TostLayer* TostLayer::initWithScore(int coins, int price) {
    auto* layer = new (std::nothrow) TostLayer();
    // The steps run in this order because the builders need the toast sheet that initBase loads.
    if (layer && layer->initBase() && layer->buildPriceDialog(coins, price)) {
        layer->autorelease();
        return layer;
    }
    // A half-built layer has not been handed to autorelease yet, so it is deleted directly.
    // Deleting null does nothing.
    delete layer;
    return nullptr;
}

TostLayer* TostLayer::initWithLeveOpen(int level) {
    auto* layer = new (std::nothrow) TostLayer();
    if (layer && layer->initBase() && layer->buildLevelOpen(level)) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

TostLayer::~TostLayer() {
    // Covers a layer destroyed while still holding the lock. After a normal onExit the flag is
    // already clear and this is skipped.
    if (_blocking) setParentEnalble(true);
    screenshot = nullptr;
}

bool TostLayer::initBase() {
    if (!initWithColor(Color4B(0, 0, 0, 0))) return false;
    ensureSheet(kToastSheet);
    // Starts invisible by size, ready for the pop-up animation that onEnter runs.
    setScale(0);
    return true;
}

void TostLayer::setScreenshot(RenderTexture* picture) {
    screenshot = picture;
}

bool TostLayer::buildPriceDialog(int coins, int price) {
    const Vec2 c = visibleCentre();
    Sprite* panel = Sprite::createWithSpriteFrameName("tost_bg.png");
    // The panel is essential, so its absence fails the whole dialog, while most of the other
    // pictures are simply left out when missing.
    if (!panel) return false;
    panel->setPosition(c);
    addChild(panel, 0);

    if (Sprite* iconPicture = Sprite::create("home/home_draw_icon_bg.png")) {
        ProgressTimer* icon = ProgressTimer::create(iconPicture);
        icon->setType(ProgressTimer::Type::BAR);
        // The bar is anchored at the left edge and changes along x alone, so the picture is
        // revealed from left to right in 0.8 seconds.
        icon->setMidpoint(Vec2(0, 0.5f));
        icon->setBarChangeRate(Vec2(1, 0));
        icon->setScale(1.5f);
        icon->setPosition(c + Vec2(-343, 168));
        icon->setPercentage(0);
        icon->runAction(ProgressFromTo::create(0.8f, 0, 100));
        addChild(icon, 0, kIconTag);
    }
    Sprite* pen = Sprite::create("draw/image/d_pen.png");
    const float penHeight = pen ? pen->getContentSize().height : 0.0f;
    // A taller pen is set lower by a quarter of its height. Without a pen picture the height
    // counts as 0.
    const Vec2 penAt = c + Vec2(-318, 68 - penHeight / 4);
    Sprite* point = Sprite::create("draw/image/d_penpoint_0001.png");
    // Pen and tip are separate pictures that must look like one, so they share anchor, scale,
    // position and rotation. The turn takes as long as the icon's reveal.
    for (Sprite* part : {pen, point}) {
        if (!part) continue;
        part->setAnchorPoint(Vec2(0.91f, 0.1f));
        part->setScale(0.6f);
        part->setPosition(penAt);
        part->runAction(RotateBy::create(0.8f, 70));
    }
    if (pen) addChild(pen, 1, kPenTag);
    if (point) addChild(point, 1);

    struct Plate {
        const char* frame;
        Vec2 offset;
    };
    for (const Plate& plate :
         {Plate{"toast_title5.png", Vec2(-24, 303)}, Plate{"toast_need_bg.png", Vec2(144, 124)},
          Plate{"toast_miss_bg.png", Vec2(144, -17)}}) {
        if (Sprite* sprite = Sprite::createWithSpriteFrameName(plate.frame)) {
            sprite->setPosition(c + plate.offset);
            addChild(sprite, 1);
        }
    }

    Label* priceLabel = blackLabel(number(price), 45);
    // The shortfall never goes below zero: price 100 with 30 coins shows 70, and with 150 coins it
    // shows 0.
    missingLabel = blackLabel(number(std::max(price - coins, 0)), 45);
    // Empty until buyHuahua finds too few coins and writes its message here, finding the label by
    // its tag.
    Label* message = blackLabel("", 30);
    if (!priceLabel || !missingLabel || !message) return false;
    priceLabel->setPosition(c + Vec2(275, 124));
    addChild(priceLabel, 2, kPriceTag);
    missingLabel->setPosition(c + Vec2(275, -16));
    addChild(missingLabel, 2);
    message->setPosition(c + Vec2(0, -114));
    addChild(message, 2, kMessageTag);

    addCloseButton(c);
    // The callbacks capture the layer itself, which works because the menu is its child and does
    // not normally outlive it.
    MenuItemSprite* learn = frameItem("toast_tolearn.png", [this](Ref*) { toCards(); });
    MenuItemSprite* buy = frameItem("toast_confirm.png", [this](Ref*) { buyHuahua(); });
    if (!learn || !buy) return false;
    learnItem = learn;
    buyItem = buy;
    Menu* menu = Menu::create({learn, buy});
    menu->alignItemsHorizontallyWithPadding(100);
    menu->setPosition(c + Vec2(-20, -208));
    addChild(menu, 2);
    // Only a player who can pay is urged to buy.
    if (coins > 99) {
        // Grows to 1.1 and back in one second, repeated without end. The tag lets the pulse be
        // found again.
        Action* pulse = RepeatForever::create(
            Sequence::create(EaseBackOut::create(ScaleTo::create(0.5f, 1.1f)), ScaleTo::create(0.5f, 1.0f)));
        pulse->setTag(kPulseAction);
        buy->runAction(pulse);
    }
    return true;
}

bool TostLayer::buildLevelOpen(int level) {
    // The level button's picture comes from the home sheet, which initBase does not load.
    ensureSheet(kHomeSheet);
    const Vec2 c = visibleCentre();
    Sprite* panel = Sprite::createWithSpriteFrameName("tost_bg.png");
    if (!panel) return false;
    panel->setPosition(c);
    addChild(panel, 0);

    char frame[32];
    // Level 3 gives home_levelbtn03.png. The name has a fixed zero, so it suits single-digit
    // levels.
    std::snprintf(frame, sizeof frame, "home_levelbtn0%d.png", level);
    if (Sprite* button = Sprite::createWithSpriteFrameName(frame)) {
        button->setPosition(c + Vec2(-320, 0));
        addChild(button, 1);
    }
    const char* title = nullptr;
    float titleScale = 1.0f;
    switch (level) {
        case 2:
            title = "toast_title1.png", titleScale = 0.65f;
            break;
        case 3:
            title = "toast_title2.png";
            break;
        case 4:
            title = "toast_title3.png";
            break;
        case 5:
            title = "toast_title4.png";
            break;
        // Other levels have no title picture, and the notice then appears without one.
        default:
            break;
    }
    if (title) {
        if (Sprite* sprite = Sprite::createWithSpriteFrameName(title)) {
            sprite->setScale(titleScale);
            sprite->setPosition(c + Vec2(-24, 303));
            addChild(sprite, 1);
        }
    }
    // The fixed box lets the text wrap. With the anchor at the top centre, further lines grow
    // downwards from the same point.
    Label* text = Label::createWithTTF("开启成功!", Resourses::getInstance()->font, 70, Size(380, 240));
    if (!text) return false;
    text->setColor(Color3B::BLACK);
    text->setAnchorPoint(Vec2(0.5f, 1));
    text->setPosition(c + Vec2(144, 53));
    addChild(text, 1);
    addCloseButton(c);

    // The count goes 2, 1, 0, -1 and the notice closes at -1, so it stays for four ticks, about 4
    // seconds.
    closeCountdown = 3;
    schedule(schedule_selector(TostLayer::countDown), 1.0f);
    return true;
}

void TostLayer::addCloseButton(const Vec2& centre) {
    Sprite* normal = Sprite::createWithSpriteFrameName("tost_exit_nomal.png");
    Sprite* focus = Sprite::createWithSpriteFrameName("tost_exit_focus.png");
    // Without the normal picture there is no close button, and the back key still closes the
    // dialog.
    if (!normal) return;
    MenuItemSprite* item = MenuItemSprite::create(normal, focus, [this](Ref*) { exitBtnaction(); });
    if (!item) return;
    closeItem = item;
    Menu* menu = Menu::createWithItem(item);
    menu->setPosition(centre + Vec2(443, 317));
    addChild(menu, 2);
}

void TostLayer::onEnter() {
    LayerColor::onEnter();
    // Grows first and darkens afterwards: the layer's background was created fully transparent and
    // fades in to 180 of 255.
    runAction(Sequence::create(EaseBackOut::create(ScaleTo::create(0.2f, 1)), FadeTo::create(0.01f, 180)));
    // onEnter can run again if the layer is put back into a scene, and a second listener would
    // handle the back key twice.
    if (!_keyListening) {
        _keyListening = true;
        auto* keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event*) {
            if (key == EventKeyboard::KeyCode::KEY_BACK) exitBtnaction();
        };
        getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    }
    // Taken on entry and given back in onExit, so a layer that was built but not shown does not
    // lock the game.
    setParentEnalble(false);
}

void TostLayer::onExit() {
    setParentEnalble(true);
    LayerColor::onExit();
}

void TostLayer::setParentEnalble(bool on) {
    // The shared lock stays on while any dialog is still open.
    static int openDialogs = 0;
    // True just when the state really changes: taking a lock not yet held, or releasing one that
    // is. Repeated calls therefore leave the count right.
    if (on == _blocking) {
        _blocking = !on;
        // With two dialogs open the count is 2. Closing one leaves 1 and the input locked, and
        // closing the other gives 0 and unlocks it.
        openDialogs += _blocking ? 1 : -1;
    }
    if (GameApp* game = GameApp::getInstance()) game->inputLocked = openDialogs > 0;
    ModalDialog::blockSiblingLayers(this, !on, _blocked);
}

void TostLayer::buyHuahua() {
    GameApp* game = GameApp::getInstance();
    if (!game) return;
    // The current total is checked at the moment of the press, not the coin count the dialog was
    // built with.
    if (game->totalScore < 100) {
        if (auto* message = dynamic_cast<Label*>(getChildByTag(kMessageTag))) {
            message->setString("金币不足！前往学习吧。");
            // Each move is followed by its opposite, so the text shakes twice in 0.2 seconds and
            // ends where it began.
            message->runAction(Repeat::create(
                Sequence::create(MoveBy::create(0.05f, Vec2(10, 2)), MoveBy::create(0.05f, Vec2(-10, -2))),
                2));
        }
        return;
    }
    // The total is lowered before saving, so the stored value is the one after payment.
    game->totalScore -= 100;
    // Bought and paid in one write: a kill right after cannot leave one without the other.
    ScoringSystem::saveDrawPurchase(game->totalScore);
    umeng::MobClickCpp::use("tuya", 1, 100);
    game->toWenhao();
}

void TostLayer::toCards() {
    if (GameApp* game = GameApp::getInstance()) game->gotoCards();
}

void TostLayer::exitBtnaction() {
    // Ignores further presses while the dialog is closing, which would otherwise start a second
    // shrink and removal.
    if (_closing) return;
    _closing = true;
    if (GameApp* game = GameApp::getInstance()) game->playClick();
    // The short wait lets the press be seen. The dark background then vanishes at once, before the
    // panel shrinks.
    runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([this] {
                                   setOpacity(0);
                                   shrinkAway();
                               })));
}

void TostLayer::shrinkAway() {
    // Removal comes last in the sequence, after the shrink has finished. Leaving the scene then
    // runs onExit, which releases the input lock.
    runAction(Sequence::create(EaseBackIn::create(ScaleTo::create(0.2f, 0)), RemoveSelf::create()));
}

void TostLayer::countDown(float) {
    closeCountdown -= 1;
    if (closeCountdown >= 0) return;
    // Stopped before anything else, so no later tick can start the closing again.
    unschedule(schedule_selector(TostLayer::countDown));
    // The player may have closed the notice during the countdown, and that closing is already
    // under way.
    if (_closing) return;
    _closing = true;
    runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([this] { shrinkAway(); })));
}
