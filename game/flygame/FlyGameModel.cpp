/*
 * Turns one level file into the state of a play: loaded sprite sheets, clipped numbers, lane
 * points, a random answer order and a map from wave to hazard. create() runs initLevel(), and the
 * functions that build preview cards, wave targets and hazards then read that state; without it
 * they return an empty list or null. The member wave selects both the answer and the hazard, and
 * nothing here advances it after initLevel(), so the caller has to. Random choices share the
 * lrand48 sequence, which drawDistinct() restarts, so results depend on the clock and on the order
 * of calls.
 */
#include "game/flygame/FlyGameModel.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "game/app/GameApp.h"
#include "game/app/ScoringSystem.h"
#include "game/flygame/Danger.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"

using namespace eng;

namespace {

// Shared by all models and by the static drawDistinct(), so a swap also affects models that
// already exist.
FlyGameModel::Clock s_clock = nullptr;

// Indexed by level - 1, like kVehicleSheets, so initLevel() checks for 1 to 5 before it reads
// either table.
const char* const kPictureSheets[] = {"public/pic/p_s1_0001.plist", "public/pic/p_s2_0001.plist",
                                      "public/pic/p_s3_0001.plist", "public/pic/p_s4_0001.plist",
                                      "public/pic/p_s5_0001.plist"};
const char* const kVehicleSheets[] = {"flygame/s1/pic/submarine.plist", "flygame/s2/pic/glider.plist",
                                      "flygame/s3/pic/car.plist", "flygame/s4/pic/tanke.plist",
                                      "flygame/s5/pic/plane.plist"};
const char* const kBubbleImage = "flygame/s1/pic/s1_pao.png";

// Far more picture frames and hit points than any level uses; a file asking
// for more is damaged, and its numbers would drive loops and negations.
constexpr int kMaxPictureFrames = 32;
constexpr int kMaxHitValue = 1000000;
// A word takes at least one hit (else it can never burst, or pays negative
// points) and no more than a child will shoot; a guided volley fires one
// shell per hit point.
constexpr int kMaxWordHp = 20;

// Clips each word's "hp" and "frame" and the hazard's "hitvalue" list in place;
// true if anything was clipped.
bool clipLevelNumbers(ValueMap& level) {
    bool clipped = false;
    // Writes back only when the number changes, so a valid entry keeps its original Value. An hp
    // of 50 becomes 20 and a frame of -3 becomes 0.
    auto clip = [&clipped](Value& value, int low, int high) {
        const int v = value.asInt();
        const int c = std::min(high, std::max(low, v));
        if (c == v) return;
        value = Value(c);
        clipped = true;
    };
    auto enemys = level.find("enemys");
    if (enemys != level.end() && enemys->second.getType() == Value::Type::VECTOR) {
        for (Value& entry : enemys->second.asValueVector()) {
            if (entry.getType() != Value::Type::MAP) continue;
            // A missing "hp" reads as 0: a word that never bursts.
            clip(entry.asValueMap()["hp"], 1, kMaxWordHp);
            // Looked up with find, unlike "hp", so a missing frame stays missing and does not
            // count as clipped.
            auto frame = entry.asValueMap().find("frame");
            if (frame != entry.asValueMap().end()) clip(frame->second, 0, kMaxPictureFrames);
        }
    }
    auto danger = level.find("danger");
    if (danger != level.end() && danger->second.getType() == Value::Type::MAP) {
        auto hits = danger->second.asValueMap().find("hitvalue");
        if (hits != danger->second.asValueMap().end() && hits->second.getType() == Value::Type::VECTOR)
            for (Value& hit : hits->second.asValueVector()) clip(hit, -kMaxHitValue, kMaxHitValue);
    }
    return clipped;
}

// lrand48 yields 0 to 2^31 - 1, so dividing by 2^31 gives a result from 0 up to, but never
// reaching, 1.
double uniform01() {
    return static_cast<double>(lrand48()) / 2147483648.0;
}

std::string levelFile(int level) {
    char path[64];
    std::snprintf(path, sizeof(path), "flygame/flygamelevel%d.plist", level);
    return path;
}

}  // namespace

void FlyGameModel::setClock(Clock clock) {
    s_clock = clock;
}

std::time_t FlyGameModel::now() {
    return s_clock ? s_clock() : std::time(nullptr);
}

FlyGameModel* FlyGameModel::create(int level) {
    auto* model = new (std::nothrow) FlyGameModel();
    if (!model) return nullptr;
    model->level = level;
    if (!model->initLevel(level)) {
        // Deleted directly because autorelease() has not been called on it yet.
        delete model;
        return nullptr;
    }
    model->autorelease();
    return model;
}

FlyGameModel::~FlyGameModel() = default;

// The spellings go as they stand into the paths built by perLoadAudio() and unLoadAudio(), so
// editing a word changes which sound is requested. The returned reference points to a function
// static and stays valid for the rest of the run.
const std::vector<std::string>& FlyGameModel::levelWords(int level) {
    static const std::vector<std::string> words[5] = {
        {"crocdile", "cuttlefish", "dolphin", "fish", "frog", "hippo", "shark", "shrimp", "turtle", "whale"},
        {"conch", "coral", "crab", "sailboat", "seabird", "seagull", "seaweed", "shell", "starfish", "wave"},
        {"apple", "banana", "cherry", "grapes", "lemon", "orange", "peach", "pear", "strawberry",
         "watermelon"},
        {"bear", "deer", "elephant", "giraffe", "kangroo", "lion", "ostrich", "panda", "tiger", "zebra"},
        {"butterfly", "cloud", "kite", "leaves", "rain", "sun", "swallow", "tree", "umbrella", "wind"},
    };
    static const std::vector<std::string> none;
    return level >= 1 && level <= 5 ? words[level - 1] : none;
}

// Redraws each value until it differs from those already stored. The buffer must hold count ints;
// if count exceeds the range, only as many entries as the range has are written and the rest keep
// their old contents. For low 1 and high 10 the span is 10, the remainder is 0 to 9 and the value
// 1 to 10.
void FlyGameModel::drawDistinct(int* values, int low, int high, int count) {
    // Widened before the subtraction, so the arithmetic is done in long and not in int.
    const long span = static_cast<long>(high) - low + 1;
    if (count <= 0 || span <= 0) return;
    if (count > span) {
        log("FlyGameModel: cannot draw %d distinct values in [%d, %d]", count, low, high);
        count = static_cast<int>(span);
    }
    // The seed has a resolution of one second: calls with equal arguments within the same second
    // give equal values. Later lrand48 calls elsewhere in this code continue from here.
    srand48(static_cast<long>(now()));
    for (int i = 0; i < count; ++i) {
        int v;
        bool taken;
        do {
            v = low + static_cast<int>(lrand48() % span);
            taken = std::find(values, values + i, v) != values + i;
        } while (taken);
        values[i] = v;
    }
}

// Expects empty lane lists, because makePathPos() extends the points it is given and the lanes are
// appended. On false the counters have already been reset, but the play data is incomplete, so
// create() discards the model.
bool FlyGameModel::initLevel(int lv) {
    playState = PlayState::SetUp;
    levelWon = false;
    level = lv;
    wave = ScoringSystem::getLeveWave(lv);
    levelScore = 0;
    levelButtle = 0;

    if (lv < 1 || lv > 5) {
        log("FlyGameModel: invalid level %d", lv);
        return false;
    }
    auto* frames = SpriteFrameCache::getInstance();
    for (const char* sheet :
         {kPictureSheets[lv - 1], "flygame/baozha.plist", kVehicleSheets[lv - 1],
          "flygame/tuppo_actions.plist", "flygame/dangeres.plist", "flygame/jinbi.plist"}) {
        // The frame cache outlives the model, so sheets loaded by an earlier play, including those
        // common to all levels, are not loaded again.
        if (!frames->isSpriteFramesWithFileLoaded(sheet)) frames->addSpriteFramesWithFile(sheet);
    }

    levelData = FileUtils::getInstance()->getValueMapFromFile(levelFile(lv));
    // Only the first ten entries can be picked later, since both the answer order and the wave's
    // words are drawn from ten.
    const ValueVector& enemys = valueForKey(levelData, "enemys").asValueVector();
    if (enemys.size() < 10) {
        // Without ten words there is no answer order to play.
        log("FlyGameModel: level file %s is missing or has fewer than 10 enemys", levelFile(lv).c_str());
        return false;
    }
    // Each wave uses one entry of the ten-entry answer order, hence the cap: a file value of 14
    // gives 10 waves. The play counts as won once wave exceeds this number.
    waveCount = std::min(10, std::max(1, valueForKey(levelData, "wave").asInt()));
    // Has to run before any target or hit value is built, as buildEnemy() and getHitValue() do no
    // clipping of their own.
    if (clipLevelNumbers(levelData))
        log("FlyGameModel: level file %s has invalid hp, frame or hitvalue numbers; clipped",
            levelFile(lv).c_str());

    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    // Entry points lie 200 left of the visible area and lanes 300 inside its right edge. Both use
    // the same spread and offset, so entry i and lane i share a height.
    spawnPositions = makePathPos(spawnPositions, origin.x - 200, 180, Vec2(0, -80));
    std::vector<Vec2> lanes = makePathPos({}, origin.x + visible.width - 300, 180, Vec2(0, -80));
    lanePositions.insert(lanePositions.end(), lanes.begin(), lanes.end());

    const ValueMap& danger = valueForKey(levelData, "danger").asValueMap();
    const ValueVector& sprites = valueForKey(danger, "sprite").asValueVector();
    // Hazards are drawn from waves 2 to 10, which are nine values, so more than nine could not be
    // distinct. The first wave never gets one.
    const int n = std::min(9, std::max(0, valueForKey(danger, "num").asInt()));
    const int c = static_cast<int>(sprites.size());
    dangerByWave.clear();
    if (n > 0 && c > 0) {
        int waves[9];
        drawDistinct(waves, 2, 10, n);
        // Drawing all c indices without repeats gives a random permutation of the sprite names.
        std::vector<int> perm(static_cast<std::size_t>(c));
        drawDistinct(perm.data(), 0, c - 1, c);
        // Hazards cycle through the first three names of the permutation. With five names and four
        // hazards the slots are 0, 1, 2, 0; with two names they are 0, 1, 1, 0.
        for (int i = 0; i < n; ++i) {
            // The data promises min(num, 3) names; fewer only repeat names.
            const int slot = std::min(i % 3, c - 1);
            dangerByWave[waves[i]] =
                Value(sprites[static_cast<std::size_t>(perm[static_cast<std::size_t>(slot)])].asString());
        }
    }

    // A permutation of 1 to 10: entry w - 1 holds the one-based word number asked for in wave w,
    // so no two waves share an answer.
    answerOrder.assign(10, 0);
    drawDistinct(answerOrder.data(), 1, 10, 10);
    return true;
}

// Adds points in pairs above and below the middle height until there are more than three, so an
// empty list takes two passes. With spread 180 and offset -80 the distances are 126 and 360, and
// the sorted heights relative to the middle are +280, +46, -206 and -440.
std::vector<Vec2> FlyGameModel::makePathPos(std::vector<Vec2> points, float x, float spread,
                                            const Vec2& offset) const {
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    const Size visible = Director::getInstance()->getVisibleSize();
    const float cy = origin.y + visible.height / 2;
    float b = 0.7f * spread;
    for (;;) {
        points.push_back(Vec2(x, cy + b) + offset);
        points.push_back(Vec2(x, cy - b) + offset);
        if (points.size() > 3) break;
        b = 2 * spread;
    }
    std::stable_sort(points.begin(), points.end(), [](const Vec2& a, const Vec2& c) { return a.y > c.y; });
    return points;
}

// Takes a zero-based index, unlike the one-based numbers in answerOrder. The result refers into
// levelData, or to a static empty map when out of range, so it must not be kept across a change of
// levelData.
const ValueMap& FlyGameModel::enemyEntry(int index) const {
    const ValueVector& enemys = valueForKey(levelData, "enemys").asValueVector();
    static const ValueMap empty;
    if (index < 0 || static_cast<std::size_t>(index) >= enemys.size()) return empty;
    return enemys[static_cast<std::size_t>(index)].asValueMap();
}

// Returns null only when the target itself cannot be made; without a picture or bubble it is still
// returned, lacking that child. The key is the card or slot number given by the caller.
Enemy* FlyGameModel::buildEnemy(const ValueMap& entry, const Vec2& at, int key) const {
    Texture2D* texture = TextureCache::getInstance()->addImage(kBubbleImage);
    Enemy* target = Enemy::createWithTexture(texture);
    if (!target) {
        log("FlyGameModel: cannot build a target for %s", valueForKey(entry, "name_en").asString().c_str());
        return nullptr;
    }
    // The target's own image starts fully transparent. Picture and bubble are separate children at
    // z-orders 0 and 2, so the bubble is drawn over the picture.
    target->setOpacity(0);
    target->setHp(valueForKey(entry, "hp").asInt());
    target->setFrame(valueForKey(entry, "frame").asInt());
    target->setNameCH(valueForKey(entry, "name_ch").asString());
    const std::string nameEN = valueForKey(entry, "name_en").asString();
    target->setNameEN(nameEN);
    target->setPosition(at);
    target->setKey(key);
    target->setInitPos(at);

    const Size size = target->getContentSize();
    const Vec2 centre(size.width / 2, size.height / 2);
    // The frame comes from the sheets loaded in initLevel(); the word "fish" needs a frame named
    // "fish_0001.png".
    if (Sprite* picture = Sprite::createWithSpriteFrameName(nameEN + "_0001.png")) {
        picture->setScale(0.5f);
        picture->setPosition(centre);
        target->addChild(picture, 0);
        target->setPicture(picture);
    }
    if (Sprite* bubble = texture ? Sprite::createWithTexture(texture) : nullptr) {
        bubble->setPosition(centre);
        bubble->setOpacity(200);
        target->addChild(bubble, 2);
        target->setBubble(bubble);
        target->changeSafeRangColor();
    }
    return target;
}

// Lines the cards up in the top lane, each 380 further left than the one before, so card 2 sits
// 760 left of card 0. A card that cannot be built is left out, while the others keep their place
// and key.
std::vector<Enemy*> FlyGameModel::preViewEnemys() {
    std::vector<Enemy*> cards;
    if (spawnPositions.empty() || answerOrder.size() < 10) return cards;
    for (int i = 0; i < 10; ++i) {
        const Vec2 at = spawnPositions[0] - Vec2(380.0f * i, 0);
        if (Enemy* card = buildEnemy(enemyEntry(answerOrder[static_cast<std::size_t>(i)] - 1), at, i))
            cards.push_back(card);
    }
    return cards;
}

namespace {
// Four lanes of bubbles, bobbing, must stack inside the play area without
// overlapping; the bubble's full size leaves no room for that.
constexpr float kTargetScaleLow = 0.6f;
constexpr float kTargetScaleRange = 0.08f;
}  // namespace

// Upper bound of the scales drawn in nextWaveEnemys(), 0.6 + 0.08 = 0.68. Both must use the same
// constants, or room reserved from this value would not suit the targets.
float FlyGameModel::maxTargetScale() {
    return kTargetScaleLow + kTargetScaleRange;
}

// Changes heights only and leaves x alone. With lowest 100 and highest 700, four lanes land at
// 700, 500, 300 and 100. Call it before building targets, which take their point from
// spawnPositions when they are made.
void FlyGameModel::fitLanes(float lowest, float highest) {
    auto spread = [&](std::vector<Vec2>& points) {
        const std::size_t n = points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            points[i].y = highest + (lowest - highest) * t;
        }
    };
    // The lambda captures by reference, so this correction reaches both calls below; an inverted
    // range puts every lane at lowest.
    if (highest < lowest) highest = lowest;
    spread(lanePositions);
    spread(spawnPositions);
}

// Draws four distinct words, then makes sure the wave's answer is among them. The draws are
// zero-based and the answer s one-based: for draws 3, 7, 0, 5 and s = 9 there is no match, so a
// random slot, say 2, is overwritten with 8. The words stay distinct because the answer was
// absent.
std::vector<Enemy*> FlyGameModel::nextWaveEnemys() {
    std::vector<Enemy*> wave4;
    if (spawnPositions.size() < 4 || answerOrder.size() < 10) return wave4;
    int d[4];
    drawDistinct(d, 0, 9, 4);
    // A wave outside 1 to 10 uses the first or last answer instead of reading past the list.
    const int s = answerOrder[static_cast<std::size_t>(std::min(10, std::max(1, wave)) - 1)];
    rightIndex = -1;
    for (int i = 0; i < 4; ++i) {
        if (d[i] + 1 == s) rightIndex = i;
    }
    if (rightIndex < 0) {
        const int i = static_cast<int>(lrand48() % 4);
        d[i] = s - 1;
        rightIndex = i;
    }
    for (int k = 0; k < 4; ++k) {
        const ValueMap& entry = enemyEntry(d[k]);
        // Up to 599 extra units to the left stagger the targets; slot k keeps the height of lane
        // k.
        const Vec2 at =
            spawnPositions[static_cast<std::size_t>(k)] - Vec2(static_cast<float>(lrand48() % 600), 0);
        Enemy* target = buildEnemy(entry, at, k);
        // Drawn before the null check, so a target that fails to build does not shift the random
        // numbers of the later slots.
        const float scale = static_cast<float>(kTargetScaleLow + kTargetScaleRange * uniform01());
        if (target) {
            target->setScale(scale);
            wave4.push_back(target);
        }
        // Set even when the target is null. rightIndex is a slot number and corresponds to the key
        // given to the target.
        if (k == rightIndex) rightName = valueForKey(entry, "name_en").asString();
    }
    return wave4;
}

// Waves without an entry give null silently, while a missing first frame is logged. The two frames
// last 0.15 seconds each, so a full loop takes 0.3 seconds.
Danger* FlyGameModel::nextWaveDanger() {
    auto it = dangerByWave.find(wave);
    if (it == dangerByWave.end()) return nullptr;
    const std::string name = it->second.asString();
    auto* frames = SpriteFrameCache::getInstance();
    SpriteFrame* first = frames->getSpriteFrameByName("danger_" + name + "_01.png");
    Danger* hazard = first ? Danger::createWithFrame(first) : nullptr;
    if (!hazard) {
        log("FlyGameModel: cannot build the hazard %s", name.c_str());
        return nullptr;
    }
    hazard->setNameEN(name);
    std::vector<SpriteFrame*> list;
    for (int i = 1; i <= 2; ++i) {
        char frameName[64];
        std::snprintf(frameName, sizeof(frameName), "%s%s%s%02d%s", "danger_", name.c_str(), "_", i, ".png");
        if (SpriteFrame* frame = frames->getSpriteFrameByName(frameName)) list.push_back(frame);
    }
    if (!list.empty()) {
        hazard->runAction(
            RepeatForever::create(Animate::create(Animation::createWithSpriteFrames(list, 0.15f))));
    }
    // Picks one of four entry points; the second remainder keeps the index inside a shorter list.
    if (!spawnPositions.empty())
        hazard->setPosition(spawnPositions[static_cast<std::size_t>(lrand48() % 4) % spawnPositions.size()]);
    hazard->setFlippedX(true);
    return hazard;
}

// An entry of 5 returns -5, and an entry of -5 returns 5; an empty list returns 0. The clipping in
// initLevel() keeps the negation from overflowing.
int FlyGameModel::getHitValue() {
    const ValueMap& danger = valueForKey(levelData, "danger").asValueMap();
    const ValueVector& values = valueForKey(danger, "hitvalue").asValueVector();
    if (values.empty()) return 0;
    return -values[static_cast<std::size_t>(lrand48() % static_cast<long>(values.size()))].asInt();
}

void FlyGameModel::perLoadAudio() {
    const Language language = GameApp::getInstance() ? GameApp::getInstance()->language : Language::English;
    for (const std::string& word : levelWords(level)) {
        AudioEngine::getInstance()->preloadEffect(FlyGameLayer::wordAudioPath(level, word, language));
    }
}

// Builds the paths again from the current level and language instead of remembering them, so it
// releases what perLoadAudio() loaded only while both are unchanged.
void FlyGameModel::unLoadAudio() {
    const Language language = GameApp::getInstance() ? GameApp::getInstance()->language : Language::English;
    for (const std::string& word : levelWords(level)) {
        AudioEngine::getInstance()->unloadEffect(FlyGameLayer::wordAudioPath(level, word, language));
    }
}
