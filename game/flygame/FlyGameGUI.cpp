/*
 * Builds the heads-up display of the flying game and turns presses on it into game actions.
 * Everything is placed from the visible screen rectangle and given a tag, and later updates and
 * touch tests find the pieces again by those tags. A touch is claimed only if it begins on an
 * item; pressedItem holds that item until the finger lifts, slides off or is cancelled, and only a
 * lift acts on it. The language and the count of guided shells live in GameApp, while loading a
 * shell and opening the album go through the parent, which has to be the game controller.
 */
#include "game/flygame/FlyGameGUI.h"

#include <cstdio>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "game/app/GameApp.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/platform/umeng/MobClickCpp.h"

using namespace eng;

namespace {

const char* const kFont = "fonts/fangzhengchuyuan.ttf";

// A sprite, or an empty node of no size when the image is missing (already logged),
// so the layout and the touch tests still hold.
Node* image(const char* path) {
    if (Sprite* sprite = Sprite::create(path)) return sprite;
    return Node::create();
}

// Adds an invisible square centred on the button, as its child, so it moves, turns and scales with
// the button. On a button 100 wide the default side of 200 reaches 50 past each side.
Node* touchArea(Node* button, float side = 200) {
    Node* area = Node::create();
    area->setContentSize(Size(side, side));
    area->setAnchorPoint(Vec2(0.5f, 0.5f));
    area->setPosition(Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
    button->addChild(area, 0, FlyGameGUI::kTouchArea);
    return area;
}

float languageAngle() {
    GameApp* game = GameApp::getInstance();
    return game && game->language == Language::Chinese ? 90.0f : 0.0f;
}

}  // namespace

// The result is autoreleased, so a parent must take it before the pool drains. When init fails the
// object is deleted and null is returned.
FlyGameGUI* FlyGameGUI::crateWithStar(int waves) {
    auto* gui = new (std::nothrow) FlyGameGUI();
    if (gui && gui->initWithStar(waves)) {
        gui->autorelease();
        return gui;
    }
    delete gui;
    return nullptr;
}

bool FlyGameGUI::initWithStar(int waves) {
    if (!Layer::init()) return false;
    const Vec2 o = Director::getInstance()->getVisibleOrigin();
    const Size s = Director::getInstance()->getVisibleSize();
    const float left = o.x, right = o.x + s.width, top = o.y + s.height, cx = o.x + s.width / 2;

    Node* board = image("public/ui/p_ui_board.png");
    // Half the height below the top puts the board's upper edge exactly on the screen's edge.
    board->setPosition(Vec2(cx, top - board->getBoundingBox().size.height / 2));
    addChild(board, 0, kBoard);

    Node* home = image("public/ui/p_ui_button_home.png");
    const Size homeSize = home->getBoundingBox().size;
    home->setPosition(Vec2(left + homeSize.width / 2 + 12, top - homeSize.height / 2 - 41));
    addChild(home, 0, kHome);
    touchArea(home);

    Node* coinBoard = image("public/ui/p_ui_mycoin.png");
    coinBoard->setAnchorPoint(Vec2(0, 0.5f));
    coinBoard->setPosition(Vec2(right - 815, top - (coinBoard->getBoundingBox().size.height / 3 + 50)));
    addChild(coinBoard, 0, kCoinBoard);

    Node* album = image("public/ui/p_ui_reward.png");
    album->setAnchorPoint(Vec2(0.5f, 1));
    // The width is read before the rotation is set, because the bounding box of a turned node has
    // a different width. Anchored at its top middle, the button hangs from the screen edge and
    // swings about that point.
    album->setPosition(Vec2(right - (album->getBoundingBox().size.width / 2 + 30), top));
    album->setRotation(30);
    // Starting from 30 degrees, it turns to -30 and back in 2 seconds. The two turns cancel out,
    // so the swing does not drift.
    album->runAction(
        RepeatForever::create(Sequence::create(RotateBy::create(1, -60), RotateBy::create(1, 60))));
    addChild(album, 0, kAlbum);
    // The button swings by 30 degrees either way: a smaller area keeps its
    // sweep clear of the language switch beside it.
    touchArea(album, 150);

    coinLabel = Label::createWithTTF("0", kFont, 64);
    if (coinLabel) {
        coinLabel->setAnchorPoint(Vec2(0, 0.5f));
        coinLabel->setPosition(coinBoard->getPosition() + Vec2(100, 0));
        addChild(coinLabel, 0, kCoinCount);
    }

    Node* language = Node::create();
    // Far enough from the swinging album button that their touch areas never meet.
    language->setPosition(Vec2(right - 373, top + 11));
    addChild(language, 1, kLanguage);
    // Positions are relative to the language node, which has no size of its own. The anchor is
    // also the point a part turns about, which matters for the pointer and the second background,
    // since both are rotated on a switch. Parts tagged -1 are not looked up again.
    struct Part {
        const char* path;
        int tag;
        int z;
        Vec2 anchor;
        Vec2 at;
    };
    const Part parts[] = {
        {"public/ui/p_ui_language_bg1.png", kLanguageArea, 0, Vec2(0.5f, 0.5f), Vec2(-2, -81)},
        {"public/ui/p_ui_language_bg2.png", kLanguageBg2, 0, Vec2(0, 1), Vec2(0, 0)},
        {"public/ui/p_ui_language_chinese.png", -1, 1, Vec2(0.5f, 0.5f), Vec2(-56, -59)},
        {"public/ui/p_ui_language_english.png", -1, 1, Vec2(0.5f, 0.5f), Vec2(58, -57)},
        {"public/ui/p_ui_language_fg.png", -1, 1, Vec2(0.5f, 0.5f), Vec2(0, -63)},
        {"public/ui/p_ui_language_ptr.png", kPointer, 2, Vec2(0.28f, 0.69f), Vec2(0, -6)},
    };
    for (const Part& part : parts) {
        Node* piece = image(part.path);
        piece->setAnchorPoint(part.anchor);
        piece->setPosition(part.at);
        language->addChild(piece, part.z, part.tag);
    }

    // This star is only measured for the spacing and is not added to the display.
    Node* starImage = image("public/ui/p_ui_star.png");
    Node* row = Node::create();
    row->setPosition(Vec2(cx - 290, top - starImage->getContentSize().height));
    addChild(row, 1, kStarRow);
    waveSlots = waves;
    const float step = 1.6f * starImage->getContentSize().width;
    // With a star 50 wide and 5 waves, step is 80 and half is 200, so the stars stand at -200,
    // -120, -40, 40 and 120 from the row's position.
    const float half = step * static_cast<float>(waveSlots) * 0.5f;
    for (int i = 0; i < waveSlots; ++i) {
        const Vec2 at(static_cast<float>(i) * step - half, 0);
        Node* empty = image("public/ui/p_ui_star_bg.png");
        empty->setPosition(at);
        // Empty slots are tagged from 1 and filled stars from 101, so the two ranges stay apart up
        // to 100 waves. changeStarUI relies on this numbering.
        row->addChild(empty, 1, i + 1);
        Node* star = image("public/ui/p_ui_star.png");
        star->setPosition(at);
        star->setScale(0);
        row->addChild(star, 1, i + 101);
    }

    Node* guided = image("public/ui/p_ui_guidedbullet.png");
    // Above the resting vehicle, whose shell switcher sat under it at mid-height.
    guided->setPosition(Vec2(right - 120, o.y + s.height / 2 + 160));
    guided->setScale(2);
    addChild(guided, 1, kGuided);

    guidedGlow = ParticleSystem::create("flygame/yuleichoose.plist");
    if (guidedGlow) {
        guidedGlow->setPosition(guided->getPosition());
        // The glow stays off until loadGuideBullet restarts it.
        guidedGlow->stopSystem();
        addChild(guidedGlow, 2);
    }

    GameApp* game = GameApp::getInstance();
    char count[16];
    std::snprintf(count, sizeof(count), "%d", game ? game->totalGuidedBullet : 0);
    guidedLabel = Label::createWithTTF(count, kFont, 40);
    if (guidedLabel) {
        // Right-aligned to the screen edge, so a count of any length stays on screen.
        guidedLabel->setAnchorPoint(Vec2(1, 0));
        const Size content = guided->getContentSize();
        // The image is drawn at scale 2, so its lower edge lies one unscaled height below its
        // centre: content 60 high is drawn 120 high and ends 60 down. The number's bottom sits on
        // that line.
        guidedLabel->setPosition(Vec2(right - 10, guided->getPositionY() - content.height));
        addChild(guidedLabel, 1);
    }

    // Has to run after the language parts are added, because it finds them by tag and turns them
    // to the current language.
    initLanguage();
    return true;
}

void FlyGameGUI::onEnter() {
    Layer::onEnter();
    // The display can enter the scene again, and a second listener would handle each touch twice.
    if (_listening) return;
    _listening = true;
    auto* listener = EventListenerTouchOneByOne::create();
    // A press on one of the HUD's items is the HUD's alone (not also a shot or a
    // tap on the vehicle underneath); every other touch passes on untouched.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    // A cancelled touch only undoes the pressed look; the item's action is not run.
    listener->onTouchCancelled = [this](Touch*, Event*) {
        if (pressedItem && pressedItem->getTag() == kTouchArea && pressedItem->getParent())
            pressedItem->getParent()->setScale(1);
        pressedItem = nullptr;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

FlyGameLayer* FlyGameGUI::controller() const {
    return dynamic_cast<FlyGameLayer*>(getParent());
}

// Shows n as the new total; it is not added to the number already there.
void FlyGameGUI::addScoreUI(int n) {
    if (!coinLabel) return;
    char text[16];
    std::snprintf(text, sizeof(text), "%d", n);
    coinLabel->setString(text);
}

// With n = 3 the third star bounces in, stars from 4 up are emptied at once, and the first two
// keep their size. With n = 0 the whole row is emptied.
void FlyGameGUI::changeStarUI(int n) {
    Node* row = getChildByTag(kStarRow);
    if (!row) return;
    for (int i = 1; i <= waveSlots; ++i) {
        Node* star = row->getChildByTag(i + 100);
        if (!star) continue;
        star->stopAllActions();
        if (i == n) {
            star->runAction(EaseBounceOut::create(ScaleTo::create(0.5f, 1)));
        } else if (i > n) {
            star->setScale(0);
        }
    }
}

void FlyGameGUI::resurmGuidedBulletUI() {
    if (guidedGlow) guidedGlow->stopSystem();
}

void FlyGameGUI::initLanguage() {
    Node* language = getChildByTag(kLanguage);
    if (!language) return;
    const float angle = languageAngle();
    for (int tag : {kPointer, kLanguageBg2}) {
        if (Node* part = language->getChildByTag(tag)) part->runAction(RotateTo::create(0.1f, angle));
    }
}

void FlyGameGUI::changeLanguage() {
    GameApp* game = GameApp::getInstance();
    if (!game) return;
    game->playClick();
    // The switch must come before languageAngle, which reads the language now in force.
    game->changeLanguage();
    const float angle = languageAngle();
    if (Node* language = getChildByTag(kLanguage)) {
        if (Node* pointer = language->getChildByTag(kPointer))
            pointer->runAction(RotateTo::create(0.1f, angle));
        if (Node* bg = language->getChildByTag(kLanguageBg2)) {
            bg->runAction(
                Sequence::create(FadeOut::create(0.2f), RotateTo::create(0, angle), FadeIn::create(0.2f)));
        }
    }
    // The idle check repeats the word at its next tick, in the new language.
    if (FlyGameLayer* game_layer = controller()) game_layer->idleTicks = 9;
}

void FlyGameGUI::changeGuidedBullet() {
    GameApp* game = GameApp::getInstance();
    if (!game) return;
    // Takes one shell without checking that there is one; loadGuideBullet makes that check before
    // calling.
    game->totalGuidedBullet -= 1;
    if (guidedLabel) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", game->totalGuidedBullet);
        guidedLabel->setString(text);
    }
}

void FlyGameGUI::loadGuideBullet() {
    FlyGameLayer* layer = controller();
    GameApp* game = GameApp::getInstance();
    if (!layer || !game || layer->touchMode != TouchMode::Play || game->totalGuidedBullet < 1) return;
    if (guidedGlow) guidedGlow->resetSystem();
    // A shell is spent only when the vehicle has none loaded, so pressing again while one is
    // loaded restarts the glow but costs nothing.
    if (layer->vehicle && !layer->vehicle->guidedLoaded) {
        changeGuidedBullet();
        layer->vehicle->loadingGuidedBullet();
    }
}

void FlyGameGUI::homeBtnClick() {
    char name[16];
    std::snprintf(name, sizeof(name), "level%d", FlyGameLayer::current_level);
    // Closes the page view, named for example "level3", before leaving the game.
    umeng::MobClickCpp::endLogPageView(name);
    FlyGameLayer::tryGotoHome();
}

void FlyGameGUI::chengjiuBtnClick() {
    if (FlyGameLayer* layer = controller()) layer->tryGotoChengjiu();
}

bool FlyGameGUI::contains(Node* item, const Vec2& world) const {
    if (!item || !item->getParent()) return false;
    // A bounding box is given in the parent's coordinates, so the point is converted to that space
    // first. For the swinging album button this tests the area at its present angle.
    return item->getBoundingBox().containsPoint(item->getParent()->convertToNodeSpace(world));
}

Node* FlyGameGUI::itemAt(const Vec2& world) const {
    Node* home = getChildByTag(kHome);
    Node* album = getChildByTag(kAlbum);
    Node* language = getChildByTag(kLanguage);
    // The first match in this order wins. The coin board has no action in onTouchEnded, but
    // listing it here means a press on it is still claimed and doesn't reach the game below.
    Node* candidates[] = {home ? home->getChildByTag(kTouchArea) : nullptr,
                          album ? album->getChildByTag(kTouchArea) : nullptr,
                          language ? language->getChildByTag(kLanguageArea) : nullptr,
                          getChildByTag(kCoinBoard), getChildByTag(kGuided)};
    for (Node* item : candidates) {
        if (contains(item, world)) return item;
    }
    return nullptr;
}

bool FlyGameGUI::onTouchBegan(Touch* touch, Event*) {
    GameApp* game = GameApp::getInstance();
    FlyGameLayer* layer = controller();
    // While input is locked or the level is won, the touch is refused and no item is marked as
    // pressed.
    if ((game && game->inputLocked) || (layer && layer->model && layer->model->levelWon)) return false;
    pressedItem = itemAt(touch->getLocation());
    if (pressedItem && pressedItem->getTag() == kTouchArea && pressedItem->getParent()) {
        // Only the home and album buttons grow, as only they have a kTouchArea child. The area
        // grows with its button, from 200 to 220 for home.
        pressedItem->getParent()->setScale(1.1f);
    }
    return pressedItem != nullptr;
}

void FlyGameGUI::onTouchMoved(Touch* touch, Event*) {
    if (!pressedItem || contains(pressedItem, touch->getLocation())) return;
    if (pressedItem->getTag() == kTouchArea && pressedItem->getParent())
        pressedItem->getParent()->setScale(1);
    // Once the finger has left the item the press is dropped for good; sliding back doesn't
    // restore it.
    pressedItem = nullptr;
}

void FlyGameGUI::onTouchEnded(Touch*, Event*) {
    Node* item = pressedItem;
    pressedItem = nullptr;
    if (!item) return;
    Node* home = getChildByTag(kHome);
    Node* album = getChildByTag(kAlbum);
    // Home and album share the same area tag, so the parent has to be compared as well to tell
    // them apart.
    if (item->getParent() == home && item->getTag() == kTouchArea) {
        home->setScale(1);
        // The short delay runs the click from a later action update, after this touch handler has
        // returned, and not in the middle of it. The album and guided shell presses do the same.
        runAction(Sequence::create(DelayTime::create(0.01f), CallFunc::create([this] { homeBtnClick(); })));
    } else if (item->getParent() == album && item->getTag() == kTouchArea) {
        album->setScale(1);
        runAction(
            Sequence::create(DelayTime::create(0.01f), CallFunc::create([this] { chengjiuBtnClick(); })));
    } else if (item->getTag() == kLanguageArea) {
        changeLanguage();
    } else if (item == getChildByTag(kGuided)) {
        runAction(
            Sequence::create(DelayTime::create(0.01f), CallFunc::create([this] { loadGuideBullet(); })));
    }
}
