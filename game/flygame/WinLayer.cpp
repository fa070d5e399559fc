/*
 * Shows the result of a finished level: grade word, up to three stars, coin and shell counts, and
 * the home, replay and next buttons. Construction leaves the layer at scale 0 and queues the
 * stars, level reward and fireworks as timed steps; entering the scene grows it in, pops the
 * buttons and blocks the sibling layers until it exits. The grade has to be handed to
 * showButtleAndScore before the first star tick, because the timer stops itself as soon as the
 * shown stars reach the count. A press is remembered when the touch begins and carried out by tag
 * shortly after release, mostly by calling GameApp.
 */
#include "game/flygame/WinLayer.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/audio/AudioEngine.h"
#include "engine/base/NotificationCenter.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/Menu.h"
#include "engine/ui/MenuItemSprite.h"
#include "game/app/GameApp.h"
#include "game/app/ModalDialog.h"
#include "game/app/Resourses.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/TostLayer.h"
#include "game/platform/umeng/MobClickCpp.h"

using namespace eng;

// Indexed by the number of stars already shown, so the star count must not exceed 3. The middle
// place takes the big picture.
const Vec2 WinLayer::kStarPlaces[3] = {Vec2(856, 939), Vec2(955, 949), Vec2(1054, 943)};

namespace {

// The longest 32-bit value, -2147483648, needs 11 characters and the terminator, so 16 bytes are
// enough.
std::string number(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return text;
}

// lrand48 yields 0 to 2^31 - 1, so the result lies between 0 and 1. The largest values round up in
// float, which makes exactly 1 possible.
float uniform() {
    return static_cast<float>(lrand48()) / 2147483648.0f;
}

// Starts empty; refreshCoins and refreshShells write the number. The black set here is also the
// colour flash reads and returns to.
Label* countLabel() {
    Label* label = Label::createWithTTF("", Resourses::getInstance()->font, 60);
    if (!label) return nullptr;
    label->setAnchorPoint(Vec2(0.5f, 0.5f));
    label->setColor(Color3B::BLACK);
    return label;
}

}  // namespace

// Returns null if init fails. The layer is autoreleased, so the caller has to add it to a parent
// or retain it to keep it.
WinLayer* WinLayer::create() {
    auto* layer = new (std::nothrow) WinLayer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

// Also runs after a failed init. _observing is set only once the observers exist, and they must be
// removed here because their callbacks capture this layer.
WinLayer::~WinLayer() {
    ModalDialog::blockSiblingLayers(this, false, _blocked);
    if (_observing) NotificationCenter::getInstance()->removeAllObservers(this);
    screenshot = nullptr;
}

// Every check that can fail comes before the listeners, timers and observers are registered, so a
// false return leaves none of them behind.
bool WinLayer::init() {
    const Size win = Director::getInstance()->getWinSize();
    // Fully transparent at first; onEnter fades the dimming in to 180. The extra 100 leaves room
    // for the shift to x = -10.
    if (!LayerColor::initWithColor(Color4B(0, 0, 0, 0), win.width + 100, win.height + 100)) return false;
    setPosition(-10, 0);
    setScale(0);
    starsShown = 0;
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    if (!frames->isSpriteFramesWithFileLoaded("toastlayer/image/toast.plist"))
        frames->addSpriteFramesWithFile("toastlayer/image/toast.plist");

    Sprite* panel = Sprite::create("flygame/gui/w_bg.png");
    if (!panel) return false;
    panel->setPosition(949, 575);
    addChild(panel, 1, kPanelTag);

    Sprite* learnNormal = Sprite::createWithSpriteFrameName("toast_tolearn.png");
    Sprite* learnPressed = Sprite::createWithSpriteFrameName("toast_tolearn.png");
    // The learn button is optional: without its pictures the dialog still opens, whereas a missing
    // panel or round button makes init fail. The pressed look is the same picture at 0.9.
    if (learnNormal && learnPressed) {
        learnPressed->setScale(0.9f);
        MenuItemSprite* learn = MenuItemSprite::create(learnNormal, learnPressed, [](Ref*) {
            if (GameApp* game = GameApp::getInstance()) game->gotoCards();
        });
        Menu* menu = Menu::createWithItem(learn);
        menu->setPosition(945, 487);
        addChild(menu, 2);
    }

    struct Button {
        const char* file;
        int tag;
        Vec2 at;
    };
    // Scale 0 both hides a button and marks it as not yet pressable, which onTouchBegan tests. The
    // tags are how popButtons, onTouchBegan and runButton tell the three apart.
    for (const Button& b : {Button{"flygame/gui/w_home.png", kHomeTag, Vec2(709, 323)},
                            Button{"flygame/gui/w_replay.png", kReplayTag, Vec2(955, 323)},
                            Button{"flygame/gui/w_next.png", kNextTag, Vec2(1186, 323)}}) {
        Sprite* button = Sprite::create(b.file);
        if (!button) return false;
        button->setPosition(b.at);
        button->setScale(0);
        addChild(button, 2, b.tag);
    }

    shellLabel = countLabel();
    coinTotalLabel = countLabel();
    gradeWord = Sprite::create();
    shellBadge = Sprite::create("flygame/gui/w_star_1.png");
    coinBadge = Sprite::create("flygame/gui/w_star_2.png");
    if (!shellLabel || !coinTotalLabel || !gradeWord || !shellBadge || !coinBadge) return false;
    // Positions have to be set before the nameCount calls below, which place the icon and the word
    // relative to the label.
    shellLabel->setPosition(775, 658);
    addChild(shellLabel, 2);
    coinTotalLabel->setPosition(1231, 658);
    addChild(coinTotalLabel, 2);
    shellBadge->setPosition(752, 867);
    shellBadge->setVisible(false);
    addChild(shellBadge, 2);
    coinBadge->setPosition(1133, 830);
    coinBadge->setVisible(false);
    addChild(coinBadge, 2);
    gradeWord->setPosition(948, 839);
    addChild(gradeWord, 2);
    // Normal shells never run out, so their count (99999) tells a child
    // nothing: the shell count is the guided shells, the ones the level
    // reward adds to. Each count gets its picture and its word.
    nameCount(shellLabel, "public/ui/p_ui_guidedbullet.png", 96, "导弹", kShellIconTag, kShellWordTag);
    nameCount(coinTotalLabel, "flygame/jinbi_0.png", 80, "金币", kCoinIconTag, kCoinWordTag);

    AudioEngine::getInstance()->playEffect("flygame/audio/s_winlayer.mp3");

    auto* touches = EventListenerTouchOneByOne::create();
    // Only touches that onTouchBegan accepts are swallowed, that is, those on the panel; a touch
    // outside it is passed on.
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touches->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touches->onTouchCancelled = [this](Touch*, Event*) {
        if (pressedButton) pressedButton->runAction(ScaleTo::create(0.1f, 1));
        pressedButton = nullptr;
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, this);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event*) {
        if (key != EventKeyboard::KeyCode::KEY_BACK) return;
        // The wait runs as an action of this layer, and the callback captures nothing from it.
        runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([] {
                                       if (GameApp* game = GameApp::getInstance()) game->gotoHome();
                                   })));
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // Ticks come at about 0.5, 1.1 and 1.7 s, so three stars are out before the reward check at 3
    // s and the fireworks at 5 s.
    schedule(schedule_selector(WinLayer::showStar), 0.6f, kRepeatForever, 0.5f);
    runAction(Sequence::create(DelayTime::create(3.0f), CallFunc::create([this] { checkLevelReward(); })));
    runAction(Sequence::create(DelayTime::create(5.0f), CallFunc::create([this] { playFireworks(3); })));

    // Keeps both counts current while the dialog is open, for example when coins change after the
    // first refresh.
    NotificationCenter* centre = NotificationCenter::getInstance();
    centre->addObserver(this, "COINCHANGED", [this](Ref*) { refreshCoins(); });
    centre->addObserver(this, "BULLETCHANGED", [this](Ref*) { refreshShells(); });
    _observing = true;
    return true;
}

void WinLayer::setScreenshot(RenderTexture* picture) {
    screenshot = picture;
}

void WinLayer::onEnter() {
    LayerColor::onEnter();
    // Growing and fading run one after the other: 0.2 s to full size, then 0.2 s to opacity 180.
    runAction(Sequence::create(EaseBackOut::create(ScaleTo::create(0.2f, 1)), FadeTo::create(0.2f, 180)));
    // The first time, the buttons wait 4 s so that the stars and the reward check come first. Once
    // they have all popped in, a later entry waits only 0.5 s.
    runAction(Sequence::create(DelayTime::create(buttonsShown ? 0.5f : 4.0f),
                               CallFunc::create([this] { popButtons(); })));
    setParentEnalble(false);
}

void WinLayer::onExit() {
    runAction(EaseBackOut::create(ScaleTo::create(0.2f, 0)));
    setParentEnalble(true);
    LayerColor::onExit();
}

// The flag is inverted on the way: true gives the siblings their input back, while the helper
// takes true to block. Both calls must pass the same _blocked list.
void WinLayer::setParentEnalble(bool on) {
    ModalDialog::blockSiblingLayers(this, !on, _blocked);
}

void WinLayer::refreshCoins() {
    if (GameApp* game = GameApp::getInstance()) coinTotalLabel->setString(number(game->totalScore));
}

void WinLayer::refreshShells() {
    if (GameApp* game = GameApp::getInstance()) shellLabel->setString(number(game->totalGuidedBullet));
}

// Places the icon 125 to the left of the count and the word 60 left and 90 below. For the shell
// count at (775, 658) that gives (650, 658) and (715, 568). A picture or label that can't be
// created is left out.
void WinLayer::nameCount(Label* count, const char* picture, float pictureSize, const char* word, int iconTag,
                         int wordTag) {
    const Vec2 at = count->getPosition();
    if (Sprite* icon = Sprite::create(picture)) {
        const Size size = icon->getContentSize();
        // Scales by width alone, keeping the proportions: a picture 192 wide asked for at 96 gets
        // 0.5. The test avoids dividing by a zero width.
        if (size.width > 0) icon->setScale(pictureSize / size.width);
        icon->setPosition(at + Vec2(-125, 0));
        addChild(icon, 2, iconTag);
    }
    if (Label* name = Label::createWithTTF(word, Resourses::getInstance()->font, 40)) {
        name->setColor(Color3B(122, 74, 36));
        name->setPosition(at + Vec2(-60, -90));
        addChild(name, 2, wordTag);
    }
}

// The colour to return to is read at the call, not after the delay, so a call made during an
// earlier flash would take the tint as the node's own. The node ends at scale 1 whatever its scale
// was before.
void WinLayer::flash(Node* node, const Color3B& colour, float peak, float delay) {
    // Back to the node's own colour: white for the pictures, black for the
    // count, which would otherwise vanish white on the cream panel.
    const Color3B own = node->getColor();
    node->runAction(Sequence::create(
        DelayTime::create(delay), Spawn::create(TintTo::create(0.2f, colour), ScaleTo::create(0.3f, peak)),
        Spawn::create(TintTo::create(0.2f, own), EaseElasticOut::create(ScaleTo::create(0.3f, 1)))));
}

// Grade 1 is the best and gives 3 stars, grade 2 gives 2 and grade 3 gives 1. Any other value
// gives none and keeps the fourth word. The count set here is what showStar works towards.
void WinLayer::showButtleAndScore(int grade) {
    GameApp* game = GameApp::getInstance();
    const int level = game ? game->currentLevel : 0;
    umeng::MobClickCpp::finishLevel(("level" + number(level)).c_str());
    refreshCoins();
    refreshShells();

    const char* word = "flygame/gui/w_word_4.png";
    switch (grade) {
        case 1:
            word = "flygame/gui/w_word_1.png", stars = 3;
            break;
        case 2:
            word = "flygame/gui/w_word_2.png", stars = 2;
            break;
        case 3:
            word = "flygame/gui/w_word_3.png", stars = 1;
            break;
        default:
            stars = 0;
            break;
    }
    gradeWord->setTexture(word);
    ScoringSystem::saveLevelStar(level, stars);

    flash(gradeWord, Color3B::YELLOW, 1.8f, 2.0f);
    for (Sprite* badge : {shellBadge, coinBadge}) {
        badge->setVisible(true);
        badge->setScale(0);
        // Growing in takes the 2 s the grade word waits.
        badge->runAction(ScaleTo::create(2.0f, 1));
        // The flash's own scaling starts after its 2 s delay, when the growth has ended, so the
        // two scale actions don't pull against each other.
        flash(badge, Color3B::YELLOW, 1.8f, 2.0f);
    }
}

void WinLayer::showStar(float) {
    // Covers a grade without stars: the first tick stops the timer and adds nothing.
    if (starsShown >= stars) {
        unschedule(schedule_selector(WinLayer::showStar));
        return;
    }
    // Taken before the increment, so k runs 0, 1, 2. With two stars, the small left one and the
    // big middle one appear.
    const int k = starsShown++;
    const char* file = k == 1 ? "flygame/gui/w_reward_big.png" : "flygame/gui/w_reward_small.png";
    const Vec2 at = kStarPlaces[k];
    Sprite* star = Sprite::create(file);
    // The first sprite is the star that stays. This copy starts three times as large and faint,
    // shrinks onto it in 0.3 s, sets off the shake and sparks, and is then removed.
    Sprite* copy = Sprite::create(file);
    if (star) {
        star->setPosition(at);
        addChild(star, 3);
    }
    if (copy) {
        copy->setPosition(at);
        copy->setScale(3);
        copy->setOpacity(50);
        addChild(copy, 3);
        copy->runAction(Sequence::create(
            Spawn::create(ScaleTo::create(0.3f, 1), FadeTo::create(0.3f, 255)), CallFunc::create([this, at] {
                if (Node* panel = getChildByTag(kPanelTag)) {
                    // Each move is undone by the next, so the panel ends where it began. Four
                    // rounds take 0.4 s and finish before the next star lands, 0.6 s after this
                    // one.
                    panel->runAction(Repeat::create(Sequence::create(MoveBy::create(0.05f, Vec2(10, 2)),
                                                                     MoveBy::create(0.05f, Vec2(-10, -2))),
                                                    4));
                }
                if (ParticleSystem* sparks = ParticleSystem::create("flygame/xing3.plist")) {
                    sparks->setAutoRemoveOnFinish(true);
                    sparks->setPosition(at);
                    addChild(sparks, 3);
                }
            }),
            RemoveSelf::create()));
    }
    // Stops right after the last star instead of spending one more tick on finding out.
    if (starsShown >= stars) unschedule(schedule_selector(WinLayer::showStar));
}

// Gives 10 guided shells unless checkLevelLimit returns true for the next level. The count is
// refreshed before the flash, so the new number is the one that lights up.
void WinLayer::checkLevelReward() {
    GameApp* game = GameApp::getInstance();
    if (!game) return;
    const int next = game->currentLevel + 1;
    if (game->checkLevelLimit(next)) return;
    game->totalGuidedBullet += 10;
    refreshShells();
    flash(shellLabel, Color3B::RED, 1.5f, 0.0f);
    // Finishing level 3 shows the notice for level 4; finishing level 4 can still bring the shells
    // but shows no notice for 5. The notice goes into the scene, not into this layer, as TostLayer
    // expects.
    if (next <= 4) {
        Scene* scene = getScene();
        TostLayer* notice = TostLayer::initWithLeveOpen(next);
        if (scene && notice) scene->addChild(notice, 5);
    }
}

// Calls itself again every 0.8 s with n one lower. Starting at 3, the calls with 3, 2, 1 and 0
// each make a burst; the call with -1 only plays the sound, restores the effects volume and ends
// the chain.
void WinLayer::playFireworks(int n) {
    AudioEngine* audio = AudioEngine::getInstance();
    audio->setEffectsVolume(0.5f);
    audio->playEffect("flygame/audio/s_fire.wav");
    if (n < 0) {
        audio->setEffectsVolume(1.0f);
        return;
    }
    Director* director = Director::getInstance();
    const Size size = director->getVisibleSize();
    const Vec2 centre = director->getVisibleOrigin() + Vec2(size.width / 2, size.height / 2);
    if (ParticleSystem* burst = ParticleSystem::create("flygame/xing2.plist")) {
        const float u = uniform();
        const float v = uniform();
        burst->setAutoRemoveOnFinish(true);
        // Maps 0..1 to -300..300 on each axis: u = 0.75 moves the burst 150 to the right of the
        // centre.
        burst->setPosition(centre + Vec2((2 * u - 1) * 300, (2 * v - 1) * 300));
        addChild(burst, 3);
    }
    runAction(
        Sequence::create(DelayTime::create(0.8f), CallFunc::create([this, n] { playFireworks(n - 1); })));
}

void WinLayer::popButtons() {
    const int tags[] = {kHomeTag, kReplayTag, kNextTag};
    for (int i = 0; i < 3; ++i) {
        Node* button = getChildByTag(tags[i]);
        if (!button) continue;
        // The start is staggered by 0, 0.3 and 0.6 s, and each button then takes 0.6 s to
        // overshoot to 1.2 and settle at 1. The last one finishes after 1.2 s and only then sets
        // buttonsShown.
        std::vector<FiniteTimeAction*> steps{DelayTime::create(0.3f * static_cast<float>(i)),
                                             ScaleTo::create(0.3f, 1.2f),
                                             EaseElasticOut::create(ScaleTo::create(0.3f, 1))};
        if (i == 2) steps.push_back(CallFunc::create([this] { buttonsShown = true; }));
        button->runAction(Sequence::create(steps));
    }
}

bool WinLayer::onTouchBegan(Touch* touch, Event*) {
    // The children's bounding boxes are in this layer's space, so the touch has to be converted
    // before it is compared with them.
    const Vec2 p = convertToNodeSpace(touch->getLocation());
    Node* panel = getChildByTag(kPanelTag);
    if (!panel || !panel->getBoundingBox().containsPoint(p)) return false;
    pressedButton = nullptr;
    for (int tag : {kHomeTag, kReplayTag, kNextTag}) {
        Node* button = getChildByTag(tag);
        // A button still at scale 0 has not popped in: nothing to press yet.
        if (button && button->getScale() > 0 && button->getBoundingBox().containsPoint(p)) {
            pressedButton = button;
            button->runAction(ScaleTo::create(0.1f, 1.1f));
            break;
        }
    }
    // Claims a touch anywhere on the panel even when no button was hit; pressedButton is then null
    // and the release does nothing.
    return true;
}

void WinLayer::onTouchEnded(Touch*, Event*) {
    if (!pressedButton) return;
    const int tag = pressedButton->getTag();
    pressedButton = nullptr;
    // The release point isn't checked: the button chosen at the start of the touch runs wherever
    // the finger lifts. The delayed callback keeps the tag, not the node, and pressedButton is
    // already cleared, so a second release can't repeat it.
    runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([this, tag] { runButton(tag); })));
}

void WinLayer::runButton(int tag) {
    GameApp* game = GameApp::getInstance();
    if (!game) return;
    switch (tag) {
        case kHomeTag:
            game->gotoHome();
            break;
        case kReplayTag:
            game->toResume();
            break;
        case kNextTag:
            toContinue();
            break;
        default:
            break;
    }
}

void WinLayer::toContinue() {
    GameApp* game = GameApp::getInstance();
    if (!game) return;
    const int next = game->currentLevel + 1;
    // Level 5 is the last one: from level 4 this continues to 5, while from level 5 next is 6 and
    // toParent is called instead.
    if (next > 5) {
        game->toParent();
    } else {
        game->toContinue(next);
    }
}
