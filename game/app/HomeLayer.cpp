/*
 * Builds the home screen and turns touches on it into page changes. init lays out the sprites
 * under fixed tags, and the later methods find them again by tag. A press runs from onTouchBegan
 * through onTouchMoved to onTouchEnded, which share selectedButton and selectedLevel; the release
 * queues one of the navigation methods, and these hand over to GameApp, a dialog or the parents'
 * gate. The star cups are redrawn from ScoringSystem on entry and at each LEVELUNLOCK
 * notification.
 */
#include "game/app/HomeLayer.h"

#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Touch.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/ExitDialog.h"
#include "game/app/GameApp.h"
#include "game/app/PageRegistry.h"
#include "game/app/ParentsGateLayer.h"
#include "game/app/ScoringSystem.h"
#include "game/platform/JNItools.h"

using namespace eng;

namespace {

constexpr std::time_t kMoreBoardAfter = 1473588722;  // 2016-09-11 10:12:02 UTC

// Null means the system clock. init reads it through addMoreBoard, so a clock has to be set before
// the layer is created.
HomeLayer::Clock g_clock = nullptr;

const Vec2 kLevelPlaces[5] = {Vec2(217, 467), Vec2(576, 245), Vec2(938, 456), Vec2(1405, 317),
                              Vec2(1693, 663)};
const Vec2 kCupOffsets[5] = {Vec2(12, -120), Vec2(-10, -130), Vec2(24, -158), Vec2(-6, -100), Vec2(-6, -97)};

const Color3B kBoughtTint(255, 255, 255);
const Color3B kLockedTint(166, 166, 166);

// One swing: +35 degrees out and back, eased as each element wants.
Action* swing(ActionInterval* out, ActionInterval* back) {
    // The two turns are relative, so they must cancel out (40 and -40, 35 and -35); otherwise the
    // element would drift a little further with every loop.
    return RepeatForever::create(Sequence::create(out, back));
}

GameApp* game() {
    return GameApp::getInstance();
}

}  // namespace

void HomeLayer::setClock(Clock clock) {
    g_clock = clock;
}

bool HomeLayer::isMoreBoardDue(std::time_t now) {
    // The limit itself is not yet due: 1473588722 gives false, 1473588723 gives true.
    return now > kMoreBoardAfter;
}

HomeLayer::~HomeLayer() {
    // _observing is set at the very end of init, so a layer whose init failed has nothing to
    // remove. Without the removal a later LEVELUNLOCK would call into a destroyed layer.
    if (_observing) NotificationCenter::getInstance()->removeObserver(this, "LEVELUNLOCK");
}

bool HomeLayer::init() {
    if (!Layer::init()) return false;
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    for (const char* sheet : {"home/home.plist", "home/home_shizi.plist", "flygame/paodans.plist"}) {
        // The loading scene may have registered a sheet already; then its list is not read again.
        // The frames have to be in before the createWithSpriteFrameName calls below.
        if (!frames->isSpriteFramesWithFileLoaded(sheet)) frames->addSpriteFramesWithFile(sheet);
    }
    selectedLevel = 0;
    selectedButton = nullptr;
    addMoreBoard();

    Director* director = Director::getInstance();
    const Size visible = director->getVisibleSize();
    const Vec2 origin = director->getVisibleOrigin();
    if (Sprite* background =
            Sprite::createWithTexture(TextureCache::getInstance()->addImage("home/home_bj.png"))) {
        background->setPosition(origin + Vec2(visible.width / 2, visible.height / 2));
        background->setScale(1.5f);
        addChild(background, 0);
    }

    Sprite* puzzle = Sprite::create("home/h_tocard.png");
    Sprite* parents = Sprite::create("home/h_toparents.png");
    Sprite* lock = Sprite::createWithSpriteFrameName("home_lock.png");
    Sprite* draw = Sprite::create();
    Sprite* video = Sprite::create("home/home_draw_shipin.png");
    Sprite* title = Sprite::createWithSpriteFrameName("home_title.png");
    Sprite* tail = Sprite::createWithSpriteFrameName("home_title2.png");
    // One missing picture fails the whole layer, so the code below uses these pointers unchecked.
    // The background above is optional by contrast.
    if (!puzzle || !parents || !lock || !draw || !video || !title || !tail) return false;

    puzzle->setPosition(120, 6);
    // The anchor is also the pivot of the swing, here near the foot of the picture. Starting at
    // -15, the +35 turn carries it to 20 and back.
    puzzle->setAnchorPoint(Vec2(0.38f, 0.06f));
    puzzle->setRotation(-15);
    addChild(puzzle, 3, kPuzzleTag);

    parents->setPosition(1814, 987);
    addChild(parents, 3, kParentsTag);

    const bool bought = ScoringSystem::isUserBuyDraw();
    lock->setPosition(1729, -17);
    // An anchor of -1 puts the pivot one picture height below the lock's lower edge, so it travels
    // on a wide arc in time with the drawing button.
    lock->setAnchorPoint(Vec2(0.5f, -1));
    lock->setRotation(-20);
    lock->setVisible(!bought);
    addChild(lock, 5, kLockTag);

    draw->setTexture("home/home_draw_locked.png");
    draw->setPosition(1726, 0);
    draw->setAnchorPoint(Vec2(0.44f, 0.25f));
    draw->setRotation(-20);
    draw->setColor(bought ? kBoughtTint : kLockedTint);
    addChild(draw, 4, kDrawTag);

    Layer* titleLayer = Layer::create();
    title->setPosition(989, 864);
    title->setScale(0.7f);
    titleLayer->addChild(title, 0, kTitleTag);
    tail->setPosition(1265, 843);
    tail->setAnchorPoint(Vec2(0.5f, 0));
    tail->setRotation(-20);
    tail->setScale(0.7f);
    titleLayer->addChild(tail, 0, kTitleTailTag);
    addChild(titleLayer, 4, kTitleLayerTag);

    video->setPosition(1126, 0);
    video->setAnchorPoint(Vec2(0.44f, 0.25f));
    video->setRotation(-20);
    addChild(video, 4, kVideoTag);

    makeLevelBut();

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](EventKeyboard::KeyCode key, Event*) {
        if (key == EventKeyboard::KeyCode::KEY_BACK) ExitDialog::show();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);
    auto* touches = EventListenerTouchOneByOne::create();
    touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touches->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    // A cancelled touch (the app went to the background) acts on nothing.
    touches->onTouchCancelled = [this](Touch*, Event*) {
        // The tail is left out because it rests at scale 0.7 and is not enlarged on a press;
        // scaling it to 1 would make it grow.
        if (selectedButton && selectedButton->getTag() != kTitleTailTag) scaleButton(selectedButton, 1.0f);
        selectedButton = nullptr;
        selectedLevel = 0;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);

    startIdleAnimations();
    NotificationCenter::getInstance()->addObserver(this, "LEVELUNLOCK",
                                                   callfuncO_selector(HomeLayer::update_level_ui));
    _observing = true;
    return true;
}

void HomeLayer::addMoreBoard() {
    const std::time_t now = g_clock ? g_clock() : std::time(nullptr);
    if (!isMoreBoardDue(now)) return;
    if (Node* board = PageRegistry::getInstance()->createPanel(PanelId::MoreAppsBoard)) addChild(board, 100);
}

void HomeLayer::makeLevelBut() {
    for (int level = 1; level <= 5; ++level) {
        char frame[32];
        std::snprintf(frame, sizeof frame, "%s0%d%s", "home_levelbtn", level, ".png");
        Sprite* button = Sprite::createWithSpriteFrameName(frame);
        if (!button) continue;
        button->setPosition(kLevelPlaces[level - 1]);
        // Buttons get tags 20 to 24 and cups 40 to 44, clear of the fixed tags 1 to 16 and of 100.
        addChild(button, 1, level + kLevelButtonBase);

        Sprite* cup = Sprite::createWithSpriteFrameName("home_cup_bg.png");
        if (!cup) continue;
        const Size size = button->getContentSize();
        // The cup is a child of the button, so its position counts from the button's lower left
        // corner and it scales along with a press.
        cup->setPosition(Vec2(size.width / 2, size.height / 2) + kCupOffsets[level - 1]);
        button->addChild(cup, 2, level + kCupBase);

        const Size cupSize = cup->getContentSize();
        const Vec2 centre(cupSize.width / 2, cupSize.height / 2);
        struct Star {
            const char* frame;
            Vec2 offset;
        };
        const Star stars[3] = {{"home_cup_big.png", Vec2(-62, 10)},
                               {"home_cup_small.png", Vec2(2, 2)},
                               {"home_cup_big.png", Vec2(64, 12)}};
        for (int j = 0; j < 3; ++j) {
            if (Sprite* star = Sprite::createWithSpriteFrameName(stars[j].frame)) {
                star->setPosition(centre + stars[j].offset);
                cup->addChild(star, 0, j + 1);
            }
        }
    }
}

// index counts from 0: index 2 is level 3, whose button has tag 22 and cup tag 42. With two stars
// earned, stars 1 and 2 are shown and 3 is hidden.
void HomeLayer::changestarLight(int index) {
    const int level = index + 1;
    Node* button = getChildByTag(level + kLevelButtonBase);
    Node* cup = button ? button->getChildByTag(level + kCupBase) : nullptr;
    if (!cup) return;
    const int stars = ScoringSystem::getLevelStar(level);
    for (int j = 1; j <= 3; ++j) {
        if (Node* star = cup->getChildByTag(j)) star->setVisible(j <= stars);
    }
}

void HomeLayer::changeStarsLight() {
    for (int index = 0; index < 5; ++index) changestarLight(index);
}

void HomeLayer::update_level_ui(Ref*) {
    changeStarsLight();
}

// The turns start from the angles init has set and add to them, so a second call on the same layer
// would stack a second swing on the first.
void HomeLayer::startIdleAnimations() {
    Node* titleLayer = getChildByTag(kTitleLayerTag);
    if (Node* tail = titleLayer ? titleLayer->getChildByTag(kTitleTailTag) : nullptr) {
        tail->runAction(swing(EaseOut::create(RotateBy::create(1.8f, 40), 1),
                              EaseIn::create(RotateBy::create(1.95f, -40), 1)));
    }
    if (Node* puzzle = getChildByTag(kPuzzleTag)) {
        puzzle->runAction(swing(EaseIn::create(RotateBy::create(1.55f, 35), 1),
                                EaseOut::create(RotateBy::create(1.65f, -35), 1)));
    }
    for (int tag : {kDrawTag, kVideoTag}) {
        if (Node* button = getChildByTag(tag)) {
            button->runAction(
                swing(EaseIn::create(RotateBy::create(1.65f, 35), 1), RotateBy::create(1.7f, -35)));
        }
    }
    if (Node* lock = getChildByTag(kLockTag)) {
        lock->runAction(swing(EaseIn::create(RotateBy::create(1.65f, 35), 1),
                              EaseOut::create(RotateBy::create(1.7f, -35), 1)));
    }
}

void HomeLayer::onEnter() {
    Layer::onEnter();
    AudioEngine::getInstance()->playBackgroundMusic("home/home_bg_music.mp3", true);
    // The stars are created visible; this brings them to the earned number as the screen appears,
    // without waiting for a notification.
    changeStarsLight();
}

bool HomeLayer::contains(Node* node, const Vec2& world) const {
    if (!node || !node->getParent()) return false;
    // The bounding box is in the parent's coordinates, so the touch is converted to those: this
    // layer's for the buttons, titleLayer's for the tail.
    return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(world));
}

void HomeLayer::scaleButton(Node* button, float scale) {
    // Stopping by tag ends a press scaling still under way, so that a quick release does not
    // compete with it, and leaves the idle swing on the same node running.
    button->stopActionByTag(kPressAction);
    Action* action = ScaleTo::create(0.05f, scale);
    action->setTag(kPressAction);
    button->runAction(action);
}

// Level buttons are tested first, then the other four, then the tail; the first hit wins where
// boxes overlap. The touch is claimed even when it hits nothing. onTouchEnded reads a
// selectedLevel of 0 as no level.
bool HomeLayer::onTouchBegan(Touch* touch, Event*) {
    const Vec2 p = touch->getLocation();
    for (int level = 1; level <= 5; ++level) {
        Node* button = getChildByTag(level + kLevelButtonBase);
        if (contains(button, p)) {
            scaleButton(button, 1.1f);
            selectedButton = button;
            selectedLevel = level;
            return true;
        }
    }
    for (int tag : {kPuzzleTag, kParentsTag, kDrawTag, kVideoTag}) {
        Node* button = getChildByTag(tag);
        if (contains(button, p)) {
            scaleButton(button, 1.1f);
            selectedButton = button;
            return true;
        }
    }
    Node* titleLayer = getChildByTag(kTitleLayerTag);
    Node* tail = titleLayer ? titleLayer->getChildByTag(kTitleTailTag) : nullptr;
    if (contains(tail, p)) {
        AudioEngine::getInstance()->playEffect("home/home_animal_out.mp3");
        selectedButton = tail;
        // The tail hops from 843 to 873 and settles at 863. Three seconds later Place puts it back
        // where init had it, so the coordinates in both places must stay the same.
        tail->runAction(
            Sequence::create(MoveBy::create(0.01f, Vec2(0, 30)), MoveBy::create(0.01f, Vec2(0, -10))));
        tail->runAction(Sequence::create(DelayTime::create(3.0f), Place::create(Vec2(1265, 843))));
    }
    return true;
}

void HomeLayer::onTouchMoved(Touch* touch, Event*) {
    if (!selectedButton || contains(selectedButton, touch->getLocation())) return;
    if (selectedButton->getTag() != kTitleTailTag) scaleButton(selectedButton, 1.0f);
    selectedButton = nullptr;
    selectedLevel = 0;
}

void HomeLayer::onTouchEnded(Touch* touch, Event*) {
    Node* button = selectedButton;
    const int level = selectedLevel;
    selectedButton = nullptr;
    selectedLevel = 0;
    if (!button || button->getTag() == kTitleTailTag) return;
    scaleButton(button, 1.0f);
    // A finger lifted off a level button without a move in between starts nothing either.
    if (level > 0 && !contains(button, touch->getLocation())) return;

    std::function<void()> act;
    switch (button->getTag()) {
        case kPuzzleTag:
            act = [this] { gotoCards(); };
            break;
        case kParentsTag:
            act = [this] { toParent(); };
            break;
        case kDrawTag:
            act = [this] { toWenhao(); };
            break;
        case kVideoTag:
            act = [this] { toShipin(); };
            break;
        default:
            act = [this, level] { toFlyGameByLeve(level); };
            break;
    }
    // The wait equals the 0.05 s of the release scaling, so the button is back to size before the
    // page changes.
    runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create(act)));
}

void HomeLayer::toFlyGameByLeve(int level) {
    GameApp* app = game();
    if (!app) return;
    app->playClick();
    if (level > 5) return;
    app->startFlyGame(level);
    // A level that opens replaces this scene at the start of the next frame,
    // and the check goes with the layer; one that cannot open leaves it here.
    auto* check = Sequence::create(DelayTime::create(0.02f),
                                   CallFunc::create([this, level] { levelCannotOpen(level); }));
    check->setTag(kLevelCheckAction);
    // Has to run before runAction, or it could stop the new check. After two quick taps one check
    // is left.
    stopActionByTag(kLevelCheckAction);
    runAction(check);
}

void HomeLayer::levelCannotOpen(int level) {
    log("HomeLayer: level %d cannot open (its level data is missing or broken)", level);
    AudioEngine::getInstance()->playEffect("flygame/audio/s_error.wav", false, 1.0f, 0.0f, 1.0f);
    Node* button = getChildByTag(level + kLevelButtonBase);
    if (!button) return;
    button->stopActionByTag(kShakeAction);
    // A shake cut short leaves the button tilted, so it is set upright first. The new shake lasts
    // 0.4 s in total and ends at 0 again.
    button->setRotation(0);
    auto* shake =
        Sequence::create(RotateTo::create(0.05f, 12), RotateTo::create(0.1f, -12), RotateTo::create(0.1f, 8),
                         RotateTo::create(0.1f, -8), RotateTo::create(0.05f, 0));
    shake->setTag(kShakeAction);
    button->runAction(shake);
}

void HomeLayer::gotoCards() {
    GameApp* app = game();
    if (!app) return;
    app->playClick();
    app->gotoCards();
}

void HomeLayer::toParent() {
    GameApp* app = game();
    if (!app) return;
    app->playClick();
    app->toParent();
}

// When checkDrawLimit refuses, a price dialog goes up instead, as a child of the scene and not of
// this layer. Its tag keeps a second tap from adding another one while it is open.
void HomeLayer::toWenhao() {
    GameApp* app = game();
    if (!app) return;
    app->playClick();
    if (app->checkDrawLimit()) {
        app->toWenhao();
        return;
    }
    Node* scene = getParent();
    if (!scene || scene->getChildByTag(kDialogTag)) return;
    if (Node* dialog =
            PageRegistry::getInstance()->createPanel(PanelId::DrawPriceDialog, app->totalScore, 100))
        scene->addChild(dialog, 5, kDialogTag);
}

void HomeLayer::toShipin() {
    // The callback captures nothing, so it does not need this layer to exist when the gate calls
    // it.
    ParentsGateLayer::ask("视频页", [] { JNItools::callJavaStaticVoidMathod("sendMSG_showAD"); });
}
