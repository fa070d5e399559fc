/*
 * Runs one play of a word-shooting level from the first preview card to the result layer. Control
 * moves through delayed actions and timers: init either shows the preview or goes to startGame,
 * then each wave runs tryNextWave, startNextWave and tryCurrentWaveEnd, which leads back to
 * tryNextWave or on to winLevel. Two shared states gate the input: touchMode is 1 in the preview
 * and 2 in the game, and model->playState is 4 while targets enter, 2 while shooting is open and 3
 * once the wave is over. The model must exist before the lanes are fitted, and the board before
 * playArea can measure below it.
 */
#include "game/flygame/FlyGameLayer.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"
#include "game/app/WordNames.h"
#include "game/flygame/Achieve1.h"
#include "game/flygame/AirShip.h"
#include "game/flygame/Danger.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameGUI.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/WinLayer.h"
#include "game/flygame/WordsGUI.h"
#include "game/platform/umeng/MobClickCpp.h"

using namespace eng;

int FlyGameLayer::current_level = 0;
bool FlyGameLayer::isShowAchieve = false;

namespace {

const char* const kFont = "fonts/fangzhengchuyuan.ttf";
constexpr int kNameLabelTag = 10010;
constexpr int kVehicleTag = 3;

// lrand48 returns 0 to 2^31 - 1, so dividing by 2^31 gives a value from 0 up to but not including
// 1.
double uniform01() {
    return static_cast<double>(lrand48()) / 2147483648.0;
}

GameApp* app() {
    return GameApp::getInstance();
}
// Without an app instance this is 0, which picks the "_en" sound files, because the other set is
// chosen for language 1 alone.
int language() {
    return app() ? app()->language : 0;
}

void playEffect(const std::string& path) {
    AudioEngine::getInstance()->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

// A delay followed by a call, run on `node`.
FiniteTimeAction* after(float seconds, const std::function<void()>& call) {
    return Sequence::create(DelayTime::create(seconds), CallFunc::create(call));
}

}  // namespace

FlyGameLayer::FlyGameLayer() = default;

FlyGameLayer::~FlyGameLayer() {
    // The observer's lambda holds a raw pointer to this layer, so it has to be gone before the
    // members are. _observing is set at the very end of init, so a layer whose init failed has
    // nothing to remove.
    if (_observing) NotificationCenter::getInstance()->removeObserver(this, "COINCHANGED");
    clearTargets();
    laneBands.clear();
    previewCard = nullptr;
    screenshot = nullptr;
    model = nullptr;
    _touchListener = nullptr;
    _keyListener = nullptr;
}

std::string FlyGameLayer::wordAudioPath(int level, const std::string& word, int lang) {
    char path[256];
    // snprintf cuts a longer path to 255 characters rather than running past the buffer; a path
    // cut that way would no longer end in its language suffix.
    std::snprintf(path, sizeof(path), "%s%d%s%s%s", "public/audio/s", level, "/p_", word.c_str(),
                  lang == 1 ? "_ch.mp3" : "_en.mp3");
    return path;
}

std::string FlyGameLayer::levelMusic() const {
    char path[64];
    std::snprintf(path, sizeof(path), "flygame/audio/s%d_bg_effect.mp3", current_level);
    return path;
}

int FlyGameLayer::gradeFor(int shells, int points) {
    // A hazard can take the score to 0 before the win: no points, no grade.
    if (points <= 0) return 0;
    // The quotient is a whole number before it becomes a double: 9 shells for 2 points give 4 and
    // so grade 3, while fewer shells than points give 0 and grade 0.
    const double r = static_cast<double>(shells / points);
    if (r >= 1 && r < 2) return 1;
    if (r >= 2 && r < 4) return 2;
    if (r >= 4 && r < 6) return 3;
    if (r >= 6) return 4;
    return 0;
}

bool FlyGameLayer::init(int level) {
    if (!Layer::init()) return false;
    // Set before anything is built, because levelMusic, addShip and the word paths read this
    // static and not the argument. It keeps the new value even when the model cannot be created
    // and init fails.
    current_level = level;
    model = FlyGameModel::create(level);
    if (!model) {
        log("FlyGameLayer: cannot set up level %d", level);
        return false;
    }

    // The HUD comes before the lanes are fitted: playArea looks up its board to find the upper
    // limit. If it is missing, the play goes on and the screen top serves as the limit.
    gui = FlyGameGUI::crateWithStar(model->waveCount);
    if (gui) addChild(gui, 10);

    // Called from init and not from the constructor, so the override of a derived landscape is
    // reached. At this point the model and the HUD are set up, but vehicle is still null.
    setBg();
    addShip();
    // Must come before addShipPoss, which copies the lane heights into the bands, and before the
    // model hands out any targets.
    fitLanesToPlayArea();

    wordsStrip = WordsGUI::create();
    if (wordsStrip) {
        wordsStrip->setPosition(Vec2::ZERO);
        addChild(wordsStrip, 10);
    }
    // The bands take their y from the lanes as they are now; moving the lanes later would leave
    // the bands behind.
    addShipPoss();
    // An empty node used as a clock: playWords runs a one-second delay on it and treats a running
    // action as "a word was just spoken".
    voiceTimer = Node::create();
    addChild(voiceTimer, 0);

    clearedWaves = 1;
    previewTick = 0;
    previewMoving = false;
    previewisClickenable = false;
    touchMode = 1;
    setPreviewCard(nullptr);

    // A level whose preview has been recorded as seen skips the cards. previewTickUpdate makes
    // that record when the cards run out, so leaving halfway shows them again next time.
    const bool previewed = ScoringSystem::isLevelPreView(level);
    if (!previewed) {
        setTargets(model->preViewEnemys());
        for (Enemy* card : targets) {
            if (Node* name = card->getChildByTag(kNameLabelTag))
                name->setPositionY(name->getPositionY() + 75);
            addChild(card, 6);
            card->previewInAnime();
        }
    }

    _touchListener = EventListenerTouchOneByOne::create();
    _touchListener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    _touchListener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    // A cancelled touch is handled like a released one, otherwise the vehicle would never be told
    // to stop shooting after a cancel.
    _touchListener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_touchListener, this);
    _keyListener = EventListenerKeyboard::create();
    // The lambda captures nothing, which works because tryGotoHome is static and reaches
    // everything through the app instance.
    _keyListener->onKeyReleased = [](EventKeyboard::KeyCode key, Event*) {
        if (key == EventKeyboard::KeyCode::KEY_BACK) FlyGameLayer::tryGotoHome();
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(_keyListener, this);

    AudioEngine::getInstance()->playBackgroundMusic(levelMusic(), true);
    if (level == 1) {
        if (ParticleSystem* bubbles = ParticleSystem::create("flygame/pao.plist")) {
            bubbles->setPosition(Vec2(1010, -50));
            addChild(bubbles, 5);
        }
        // The second stream sits at z-order 7 and the first at 5, with the vehicle and the preview
        // cards at 6, so bubbles pass both behind and in front of them.
        if (ParticleSystem* bubbles = ParticleSystem::create("flygame/pao.plist")) {
            bubbles->setPosition(Vec2(1020, -50));
            addChild(bubbles, 7);
        }
    }

    model->perLoadAudio();
    if (gui && app()) gui->addScoreUI(app()->totalScore);

    if (previewed) {
        startGame();
    } else {
        // One tick is 0.8 seconds and a card's turn is six counted ticks, about 4.8 seconds; ticks
        // that fall in a slide are not counted and lengthen it.
        schedule(schedule_selector(FlyGameLayer::previewTickUpdate), 0.8f);
    }

    // Keeps the coin display right when the total changes outside tryAddScore, which refreshes the
    // display itself.
    NotificationCenter::getInstance()->addObserver(this, "COINCHANGED", [this](Ref*) {
        if (gui && app()) gui->addScoreUI(app()->totalScore);
    });
    _observing = true;
    return true;
}

void FlyGameLayer::onEnter() {
    Layer::onEnter();
    // onExit stops the music, so a layer that is entered again has to start it here; the call in
    // init would not be repeated.
    AudioEngine::getInstance()->playBackgroundMusic(levelMusic(), true);
}

void FlyGameLayer::onExit() {
    AudioEngine::getInstance()->stopBackgroundMusic();
    Layer::onExit();
}

void FlyGameLayer::addShip() {
    vehicle = AirShip::createWithFrame(current_level);
    if (!vehicle) {
        log("FlyGameLayer: cannot build the vehicle of level %d", current_level);
        // The play continues with vehicle left null, which is why later calls on it are guarded.
        return;
    }
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    const Vec2 rightBottom(origin.x + visible.width, origin.y);
    // Placed from the visible right-bottom corner, 300 to the left and 276 up; level 4 sits 100
    // lower.
    vehicle->setPosition(rightBottom + (current_level == 4 ? Vec2(-300, 176) : Vec2(-300, 276)));
    addChild(vehicle, 6, kVehicleTag);
}

// These three are empty on purpose of the base class: init calls setBg once, and tryNextWave calls
// addSpeed when the vehicle is not on hold. A derived landscape overrides what it needs.
void FlyGameLayer::setBg() {}
void FlyGameLayer::addSpeed() {}
void FlyGameLayer::changeSpeed(float) {}

Rect FlyGameLayer::playArea() const {
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    float top = origin.y + visible.height;
    if (gui) {
        if (Node* board = gui->getChildByTag(1)) {
            const Rect box = board->getBoundingBox();
            // The box is in the HUD's own coordinates, so the HUD converts its lower edge to world
            // space. The lower of that edge and the screen top wins: with a top of 1080 and a
            // board starting at 900, the area ends at 900.
            top = std::min(top, gui->convertToWorldSpace(box.origin).y);
        }
    }
    const Vec2 bottomLeft = convertToNodeSpace(origin);
    const float topInLayer = convertToNodeSpace(Vec2(origin.x, top)).y;
    return Rect(bottomLeft.x, bottomLeft.y, visible.width, topInLayer - bottomLeft.y);
}

void FlyGameLayer::fitLanesToPlayArea() {
    // A target's bubble at its largest, bobbing up by 30, stays whole inside
    // the play area: not cut by the screen's bottom, not under the board.
    float half = 150.0f;
    if (Texture2D* bubble = TextureCache::getInstance()->addImage("flygame/s1/pic/s1_pao.png"))
        half = bubble->getContentSize().height / 2;
    // Scaled by the largest target so one lane range fits them all. With a half height of 150 and
    // a scale of 1.2 this is 180: the lowest lane centre lies 188 above the bottom of the area,
    // and the highest 218 below its top, 30 of that for the bob.
    half *= FlyGameModel::maxTargetScale();
    const Rect area = playArea();
    constexpr float kMargin = 8.0f;
    constexpr float kBob = 30.0f;
    model->fitLanes(area.getMinY() + half + kMargin, area.getMaxY() - half - kBob - kMargin);
}

void FlyGameLayer::addShipPoss() {
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    // Makes up to four bands, fewer if the model has fewer lanes or a sprite fails to load, so
    // code using laneBands must check its size. They start hidden.
    for (std::size_t i = 0; i < 4 && i < model->lanePositions.size(); ++i) {
        Scale9Sprite* band = Scale9Sprite::create("flygame/shippos.png");
        if (!band) {
            log("FlyGameLayer: cannot build the lane bands");
            return;
        }
        band->setContentSize(Size(1920, 264));
        band->setPosition(Vec2(origin.x + visible.width / 2, model->lanePositions[i].y));
        band->setVisible(false);
        addChild(band, 5);
        laneBands.push_back(band);
    }
}

void FlyGameLayer::setTargets(const std::vector<Enemy*>& list) {
    // The new list is held before the old one lets go (they may share entries),
    // and the old one lets go once `targets` already reads the new.
    std::vector<RefPtr<Enemy>> old(list.begin(), list.end());
    old.swap(targets);
}

void FlyGameLayer::clearTargets() {
    std::vector<RefPtr<Enemy>> old;
    // Empties targets first and releases the enemies when old goes out of scope, so anything their
    // release sets off sees an empty list and not one half destroyed.
    old.swap(targets);
}

void FlyGameLayer::setPreviewCard(Enemy* card) {
    previewCard = card;
}

// --- preview ---

void FlyGameLayer::previewTickUpdate(float) {
    // A tick during a slide is dropped, because slidePreviewCards walks targets by index and
    // erasing the front card meanwhile would make it skip one.
    if (isShowAchieve || previewMoving) return;
    // Tested before the tick count, so the preview ends on the next free tick after the last card
    // is shown. The timer is removed first, or the next tick would schedule a second startGame
    // within the 4 seconds of waiting.
    if (targets.empty()) {
        unschedule(schedule_selector(FlyGameLayer::previewTickUpdate));
        ScoringSystem::saveLevelPreView(current_level);
        runAction(after(4.0f, [this] { startGame(); }));
        return;
    }
    if (previewTick == 0) {
        Enemy* card = targets.front();
        // previewCard takes its own reference before the card is erased from targets, and
        // onTouchBegan tests touches against it.
        setPreviewCard(card);
        card->previewShowAnime();
        targets.erase(targets.begin());
        slidePreviewCards(0);
    }
    previewTick += 1;
    if (previewTick == 6) previewTick = 0;
}

// Moves the waiting cards one after another: each slides 380 to the right, pauses, then its
// callback starts the next index. At 0.3 seconds a card, nine cards keep previewMoving set for
// about 2.7 seconds. An empty list clears the flag at once.
void FlyGameLayer::slidePreviewCards(std::size_t from) {
    if (from >= targets.size()) {
        previewMoving = false;
        return;
    }
    previewMoving = true;
    targets[from]->runAction(
        Sequence::create(MoveBy::create(0.2f, Vec2(380, 0)), DelayTime::create(0.1f),
                         CallFunc::create([this, from] { slidePreviewCards(from + 1); })));
}

// --- touches ---

bool FlyGameLayer::onTouchBegan(Touch* touch, Event*) {
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    if (touchMode == 1) {
        if (previewCard && previewisClickenable && previewCard->getIsEnable() &&
            previewCard->getBoundingBox().containsPoint(point)) {
            // Shortens the wait for the next card: two ticks take the count from 4 to 6, which
            // wraps to 0, and the third shows the card.
            previewTick = 4;
            previewCard->previewClickOutAnime();
            setPreviewCard(nullptr);
        }
        return true;
    }
    // Any touch in the game restarts the idle count, even one refused on the next line because the
    // wave is not open for shooting.
    idleTicks = 0;
    if (model->playState != 2) return false;
    tryshooting(point);
    return true;
}

void FlyGameLayer::onTouchEnded(Touch*, Event*) {
    if (touchMode == 2 && vehicle) vehicle->unshooting();
}

void FlyGameLayer::tryshooting(const Vec2& point) {
    // The shooting state acts as a lock: while it is set, further presses do nothing.
    // startNextWave also removes it, so a new wave does not begin locked.
    if (!vehicle || vehicle->hasState(AIRSHIP_STATE_SHOOTING)) return;
    for (Enemy* target : targets) {
        // Disabled and dying targets may still be in the list and on screen, so they are passed
        // over. Where boxes overlap, the earlier entry in targets is hit.
        if (target->getIsEnable() && !target->isDying() && target->getBoundingBox().containsPoint(point)) {
            vehicle->shooting(target);
            break;
        }
    }
    vehicle->addState(AIRSHIP_STATE_SHOOTING);
}

// --- waves ---

void FlyGameLayer::startGame() {
    // Set before the first wave so that touches go to shooting and no longer to the preview card.
    // They still have no effect until startNextWave sets playState to 2.
    touchMode = 2;
    tryNextWave();
    schedule(schedule_selector(FlyGameLayer::idleCheck), 1.0f);
}

void FlyGameLayer::tryNextWave() {
    model->playState = 4;
    setTargets(model->nextWaveEnemys());

    const Size visible = Director::getInstance()->getVisibleSize();
    driveSpan = visible.width;
    for (Enemy* target : targets) {
        addChild(target, 9);
        target->setIsEnable(true);
        target->enterAnime();
        // Finds the leftmost target, with the screen width as the starting limit. On a 1920 wide
        // screen with targets at -300 and -500, driveSpan becomes -500 + 1200 = 700.
        if (target->getPositionX() < driveSpan) driveSpan = target->getPositionX();
    }
    driveSpan += 1200;

    if (wordsStrip) wordsStrip->reInintWithString(WordNames::shown(model->rightName), Color3B::WHITE);

    if (Danger* hazard = model->nextWaveDanger()) {
        // The warning takes its height from the hazard before runMove starts it, so the marks show
        // the lane it begins in.
        warnDanger(hazard->getPositionY());
        hazard->setVehicle(vehicle);
        addChild(hazard, 7);
        hazard->runMove();
    }

    if (vehicle) {
        if (!vehicle->hasState(AIRSHIP_STATE_HOLD)) {
            vehicle->addSpeed(6);
            addSpeed();
        }
        vehicle->setCanShooting(true);
    }
    // The word is asked for only once every target has floated in whole.
    float settle = 2.0f;
    // Waits for the slowest entrance but never under 2 seconds: entrances of 1.5 and 3.2 seconds
    // open the wave after 3.2.
    for (Enemy* target : targets) settle = std::max(settle, target->getEnterSeconds());
    runAction(after(settle, [this] { startNextWave(); }));
}

void FlyGameLayer::warnDanger(float y) {
    struct Mark {
        float size;
        Vec2 at;
        float angle;
        float half;
    };
    const Mark marks[] = {
        {140, Vec2(90, y), 20, 0.15f}, {70, Vec2(50, y - 40), 15, 0.2f}, {70, Vec2(130, y - 40), 15, 0.2f}};
    for (const Mark& mark : marks) {
        Label* label = Label::createWithTTF("！", kFont, mark.size);
        if (!label) continue;
        label->setTextColor(Color4B::RED);
        label->setScale(1.5f);
        label->setPosition(mark.at);
        addChild(label, 10);
        // The pulse and the sway repeat without end; the separate five-second action removes the
        // label and so ends them.
        label->runAction(RepeatForever::create(
            Sequence::create(ScaleTo::create(0.1f, 1.3f), ScaleTo::create(0.1f, 0.9f))));
        label->runAction(RepeatForever::create(Sequence::create(RotateBy::create(mark.half, -mark.angle),
                                                                RotateBy::create(mark.half, mark.angle))));
        label->runAction(Sequence::create(DelayTime::create(5.0f), RemoveSelf::create()));
    }
}

void FlyGameLayer::startNextWave() {
    // Opens the wave: onTouchBegan now passes touches to tryshooting, and idleCheck begins to
    // count.
    model->playState = 2;
    if (vehicle) {
        vehicle->removeState(AIRSHIP_STATE_HOLD);
        vehicle->removeState(AIRSHIP_STATE_SHOOTING);
    }
    playWords(model->rightName, 2);
}

int FlyGameLayer::getCurrentRightIndex(const std::string& word) const {
    char path[64];
    // The files count levels from 0, so level 3 reads c_objectinfo2.plist. Entry 1 of each "obj"
    // list holds the word; a shorter list is passed over, and -1 means that no entry matched.
    std::snprintf(path, sizeof(path), "memorycard/image/c_objectinfo%d.plist", current_level - 1);
    const ValueMap info = FileUtils::getInstance()->getValueMapFromFile(path);
    for (int k = 0; k < 10; ++k) {
        char key[16];
        std::snprintf(key, sizeof(key), "obj%d", k);
        const ValueVector& entries = valueForKey(info, key).asValueVector();
        if (entries.size() < 2) continue;
        if (valueForKey(entries[1].asValueMap(), "word").asString() == word) return k;
    }
    return -1;
}

void FlyGameLayer::tryCurrentWaveEnd() {
    const int index = getCurrentRightIndex(model->rightName);
    if (index != -1) {
        char key[32];
        // The key joins the level counted from 0 and the word's index: level 3 with index 4 gives
        // "round124". These keys are saved data, so changing the format would lose what players
        // have already collected.
        std::snprintf(key, sizeof(key), "round1%d%d", current_level - 1, index);
        UserDefault::getInstance()->setBoolForKey(key, true);
        UserDefault::getInstance()->flush();
    }

    model->playState = 3;
    if (vehicle) {
        vehicle->setCanShooting(false);
        vehicle->freeTarget();
    }

    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    for (Enemy* target : targets) {
        // Targets already disabled or dying are left to finish on their own. The others are
        // disabled so they cannot be hit, then slide out past the right edge and remove
        // themselves.
        if (!target->getIsEnable() || target->isDying()) continue;
        target->setIsEnable(false);
        target->runAction(Sequence::create(
            MoveTo::create(1.0f, Vec2(origin.x + visible.width + 300, target->getPositionY())),
            RemoveSelf::create()));
    }
    // The list can be dropped while targets are still sliding, since the layer holds them as
    // children until RemoveSelf runs.
    clearTargets();

    const int w = model->getWave();
    // The star belongs to the wave just finished, so the HUD gets the number before it goes up,
    // while checkGameWin is asked after.
    if (gui) gui->changeStarUI(w);
    model->setWave(w + 1);

    if (model->checkGameWin()) {
        model->levelWon = true;
        if (vehicle) vehicle->tuppoPlayAction("tuppo_win");
        runAction(after(5.0f, [this] { winLevel(); }));
        return;
    }
    if (vehicle) vehicle->tuppoPlayAction("tuppo_win");
    const char* praise = nullptr;
    // clearedWaves starts at 1, so waves 1 and 2 get the first praise, 3 and 4 the second, 5 to 9
    // the third, and later ones none. The winning wave has returned above and gets no praise here.
    if (clearedWaves <= 2) {
        praise = "public/audio/p_success1";
    } else if (clearedWaves <= 4) {
        praise = "public/audio/p_success2";
    } else if (clearedWaves <= 9) {
        praise = "public/audio/p_success3";
    }
    if (praise) playEffect(std::string(praise) + (language() == 1 ? ".mp3" : "_en.mp3"));
    clearedWaves += 1;
    runAction(after(7.0f, [this] { tryNextWave(); }));
}

bool FlyGameLayer::checkGameWin() const {
    return model && model->checkGameWin();
}
bool FlyGameLayer::checkGameLose() const {
    return model && model->checkGameLose();
}

void FlyGameLayer::pauseGame() {
    if (gui) gui->resurmGuidedBulletUI();
}

void FlyGameLayer::resumeGame() {}

// --- scoring ---

void FlyGameLayer::tryAddScore(int points, const Vec2& at) {
    // The level score is held at 0 or more, but the app is given the full change: a level score of
    // 3 with -5 points ends at 0, while addTotalScore still receives -5.
    const int t = model->getLevelScore() + points;
    if (app()) app()->addTotalScore(points);
    showScoreNote(points, at);
    if (points > 0) goldMoveAnime(points / 2, at);
    if (gui && app()) gui->addScoreUI(app()->totalScore);
    model->setLevelScore(std::max(t, 0));
}

void FlyGameLayer::tryLoseScore(int, const Vec2& at) {
    // The first argument is ignored; the model's hit value is booked as it stands, so its sign
    // decides whether points go up or down.
    tryAddScore(model->getHitValue(), at);
}

void FlyGameLayer::showScoreNote(int points, const Vec2& at) {
    Node* note = Node::create();
    note->setPosition(at + Vec2(-50, 100));
    addChild(note, 10);
    if (Sprite* coin = Sprite::create("flygame/jinbi_0.png")) {
        note->addChild(coin);
        coin->runAction(Sequence::create(DelayTime::create(1.5f), FadeOut::create(1.0f)));
    }
    char text[32];
    // A negative number prints its own minus sign, so a plus is added for gains alone. 5 shows as
    // "+5" in yellow, -5 as "-5" in red, and 0 as "0", also in red.
    std::snprintf(text, sizeof(text), points > 0 ? "+%d" : "%d", points);
    if (Label* label = Label::createWithTTF(text, kFont, 64, Size::ZERO, TextHAlignment::LEFT)) {
        label->setAnchorPoint(Vec2(0, 0.5f));
        label->setPosition(Vec2(64, 0));
        label->setTextColor(points > 0 ? Color4B::YELLOW : Color4B::RED);
        note->addChild(label);
        label->runAction(Sequence::create(DelayTime::create(1.5f), FadeOut::create(1.0f)));
    }
    note->runAction(Sequence::create(Spawn::create(MoveBy::create(1.0f, Vec2(0, 40)), FadeOut::create(1.0f)),
                                     DelayTime::create(1.0f), RemoveSelf::create()));
}

void FlyGameLayer::goldMoveAnime(int n, const Vec2& at) {
    // n counts down to 0 and 0 still throws a coin, so a call makes n + 1 of them: 10 points pass
    // n = 5 and six coins fly, 0.2 seconds apart.
    if (n < 0) return;
    auto* frames = SpriteFrameCache::getInstance();
    Sprite* coin = Sprite::createWithSpriteFrameName("jinbi_1.png");
    const float scale = lrand48() % 5 == 1 ? 0.8f : 0.5f;
    const double u = uniform01();
    if (coin) {
        coin->setPosition(at);
        coin->setScale(scale);
        addChild(coin, 10);
        std::vector<SpriteFrame*> spin;
        for (int i : {1, 2, 3, 1}) {
            char name[32];
            std::snprintf(name, sizeof(name), "%s%d%s", "jinbi_", i, ".png");
            if (SpriteFrame* frame = frames->getSpriteFrameByName(name)) spin.push_back(frame);
        }
        if (!spin.empty()) {
            coin->runAction(
                Repeat::create(Animate::create(Animation::createWithSpriteFrames(spin, 0.1f)), 3));
        }
        const Vec2 origin = Director::getInstance()->getVisibleOrigin();
        const Size visible = Director::getInstance()->getVisibleSize();
        const Vec2 board = Vec2(origin.x + visible.width, origin.y + visible.height) - Vec2(720, 100);
        BezierConfig curve;
        curve.controlPoint_1 = Vec2(origin.x + visible.width / 2, origin.y + visible.height);
        curve.controlPoint_2 = board - Vec2(100, 100);
        curve.endPosition = board;
        coin->runAction(Sequence::create(
            JumpTo::create(1.0f, Vec2(at.x + static_cast<float>((2 * u - 1) * 300), origin.y + 100), 40, 2),
            JumpBy::create(1.0f, Vec2(0, 30), 40, 2),
            Spawn::create(BezierTo::create(0.5f, curve), ScaleTo::create(0.5f, 1.0f)),
            Spawn::create(ScaleTo::create(0.2f, 1.5f), FadeOut::create(0.3f)), RemoveSelf::create()));
    }
    playEffect("flygame/audio/s_jingbi_effect.wav");
    const Vec2 from = at;
    // Scheduled even when the sprite could not be made, so the sound still plays for the full
    // count.
    runAction(after(0.2f, [this, n, from] { goldMoveAnime(n - 1, from); }));
}

// --- speech ---

void FlyGameLayer::playWords(const std::string& word, int times) {
    if (times <= 0) return;
    // A turn is skipped when the album is open or another word began within the last second, but
    // it still uses up one of times. A call with 2 tries at once and again after 2 seconds.
    if (!isShowAchieve && voiceTimer && voiceTimer->getNumberOfRunningActions() == 0) {
        playEffect(wordAudioPath(current_level, word, language()));
        voiceTimer->runAction(DelayTime::create(1.0f));
    }
    runAction(after(2.0f, [this, word, times] { playWords(word, times - 1); }));
}

void FlyGameLayer::idleCheck(float) {
    if (model->playState != 2) {
        idleTicks = 0;
    } else if (idleTicks == 9) {
        idleTicks = 0;
        playWords(model->rightName, 2);
    } else {
        idleTicks += 1;
    }
}

// --- leaving ---

void FlyGameLayer::tryGotoHome() {
    GameApp* game = app();
    if (!game) return;
    game->playClick();
    game->clearFlyGameRecord();
    game->gotoHome();
}

void FlyGameLayer::tryGotoChengjiu() {
    umeng::MobClickCpp::event("gameachieve");
    // Set before the album is built so that speech and preview stop at once. The failure branch
    // has to clear it, or both would stay blocked in a game that is still on screen.
    isShowAchieve = true;
    if (app()) app()->playClick();
    Scene* scene = Scene::create();
    Achieve1* album = Achieve1::createScene(current_level - 1, 0);
    if (!scene || !album) {
        isShowAchieve = false;
        log("FlyGameLayer: the word album could not be built");
        return;
    }
    scene->addChild(album, 1);
    Director::getInstance()->pushScene(scene);
}

void FlyGameLayer::winLevel() {
    playEffect("flygame/audio/s_levelwin.mp3");
    const int grade = gradeFor(model->getLevelButtle(), model->getLevelScore());
    const Size visible = Director::getInstance()->getVisibleSize();
    RenderTexture* shot =
        RenderTexture::create(static_cast<int>(visible.width), static_cast<int>(visible.height));
    if (shot) {
        shot->begin();
        // The picture is drawn before the result layer is added, so it shows the finished play
        // alone. If the texture cannot be made, screenshot stays null and is passed on as such.
        shot->visitNode(this);
        shot->end();
        screenshot = shot;
    }
    WinLayer* result = WinLayer::create();
    Scene* scene = getScene();
    if (!result || !scene) {
        log("FlyGameLayer: the result layer could not be built");
        return;
    }
    result->setScreenshot(screenshot);
    result->showButtleAndScore(grade);
    // Added to the scene and not to this layer, which makes the result a sibling of the game and
    // not part of it.
    scene->addChild(result, 2, 100);
}
