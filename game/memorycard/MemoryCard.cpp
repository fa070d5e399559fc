/*
 * Runs a drag puzzle as a chain of timed actions on a physics world without gravity. nextObject
 * reads an object's entries and flies in its shadows and pieces; removeAndAddSprite swaps the
 * pieces for ones with bodies and scatters them. A drag pins a piece to the finger and arms its
 * pair, update watches armed pairs, and adsorp fastens a piece that comes near. The last snap
 * leads through solvedSequence and addListenerForObject to the stored result and a springy
 * picture, and moveOn clears the way for nextObject. pieces and snapped run in parallel, and tags
 * link entries, nodes and bodies.
 */
#include "game/memorycard/MemoryCard.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJointDistance.h"
#include "engine/physics/PhysicsJointPin.h"
#include "engine/physics/PhysicsJointSpring.h"
#include "engine/physics/PhysicsShapeCache.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/ClippingNode.h"
#include "engine/render/Label.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "game/app/GameApp.h"
#include "game/app/Loading.h"
#include "game/memorycard/Achieve.h"
#include "game/platform/umeng/MobClickCpp.h"

// Set by createScene and advanced by nextObject. Being static, they outlive the scene; the album
// gets them when it is opened and hands them back through its back button.
int MemoryCard::currentLevel = 0;
int MemoryCard::currentNum = 0;

namespace {

constexpr const char* kFont = "fonts/fangzhengchuyuan.ttf";
constexpr const char* kPlayNormal = "memorycard/image/c_play_normal.png";
constexpr const char* kPlayPressed = "memorycard/image/c_play_pressed.png";
constexpr const char* kPressedSound = "public/audio/p_pressed.wav";
constexpr const char* kMusic = "public/audio/cards_bg_effect.mp3";

const eng::Color3B kShadowColor(60, 40, 0);
// The outline is the picture's silhouette in the art's ink brown. A tint only
// darkens the coloured picture (a blue dolphin came out near-black), so a flat
// brown is painted through the picture's own shape on top of it.
const eng::Color4B kOutlineBrown(107, 63, 29, 255);
constexpr int kOutlineFillTag = 1;
const eng::Color3B kLabelColor(255, 134, 0);
const eng::Color3B kSpokenColor(239, 29, 101);

constexpr int kAutoNextActionTag = 7001;
constexpr int kButtonZ = 123457;

constexpr float kDragForce = 5000000.0f;
constexpr float kSnapForce = 500000000.0f;
constexpr float kLockForce = 5e14f;
constexpr float kSpringStiffness = 5000000.0f;
// A drag pin closes its whole gap at once (the engine's default closes a
// tenth a frame, so a piece trailed the finger by ~90 px and caught up half a
// second after it stopped): what a child drags stays under the finger. Its
// force counts per unit of mass, or a label (mass 200) could not keep up.
constexpr float kDragErrorBias = 0.0f;

// Pair index, anchor tag, mover tag; the mover's grab arms the pair.
struct SnapPair {
    int anchor;
    int mover;
};
// The index is also the index into pairArmed, so both must keep the same length and order. The
// three pieces 1102 to 1104 share anchor 1101 and therefore snap to the same position.
constexpr SnapPair kPairs[5] = {{1201, 1202}, {1203, 1204}, {1101, 1102}, {1101, 1103}, {1101, 1104}};

long random32() {
    // lrand48 gives no negative numbers, so the remainders taken from it below are 0 or more.
    return lrand48();
}

eng::Vec2 visibleCenter() {
    eng::Director* director = eng::Director::getInstance();
    eng::Vec2 origin = director->getVisibleOrigin();
    eng::Size size = director->getVisibleSize();
    return eng::Vec2(origin.x + size.width / 2, origin.y + size.height / 2);
}

eng::Vec2 visibleRightBottom() {
    eng::Director* director = eng::Director::getInstance();
    eng::Vec2 origin = director->getVisibleOrigin();
    return eng::Vec2(origin.x + director->getVisibleSize().width, origin.y);
}

const eng::Value* find(const eng::ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

bool hasNumber(const eng::ValueMap& map, const char* key) {
    const eng::Value* value = find(map, key);
    return value && value->isNumber();
}

int intOf(const eng::ValueMap& map, const char* key) {
    // A missing key gives 0, the same as a stored 0; where the difference matters, hasNumber is
    // asked first.
    const eng::Value* value = find(map, key);
    return value ? value->asInt() : 0;
}

std::string stringOf(const eng::ValueMap& map, const char* key) {
    const eng::Value* value = find(map, key);
    return value && value->getType() == eng::Value::Type::STRING ? value->asString() : std::string();
}

// An entry is usable when it has what every element needs: type, place, tag and z-order.
bool usableEntry(const eng::Value& value, int index) {
    if (value.getType() != eng::Value::Type::MAP) {
        eng::log("MemoryCard: object entry %d is not a dictionary, skipped", index);
        return false;
    }
    const eng::ValueMap& map = value.asValueMap();
    for (const char* key : {"type", "positionX", "positionY", "tag", "zOrder"}) {
        if (!hasNumber(map, key)) {
            eng::log("MemoryCard: object entry %d is missing \"%s\", skipped", index, key);
            return false;
        }
    }
    return true;
}

// Reads both numbers without a null test, so the entry must have passed usableEntry.
eng::Vec2 targetOf(const eng::ValueMap& entry) {
    return eng::Vec2(find(entry, "positionX")->asFloat(), find(entry, "positionY")->asFloat());
}

// Type 2 entries need their text and the shadow flag.
bool usableLabel(const eng::ValueMap& entry) {
    const eng::Value* shadow = find(entry, "isShadow");
    if (stringOf(entry, "word").empty() || !shadow) {
        eng::log("MemoryCard: label entry %d is missing \"word\" or \"isShadow\", skipped",
                 intOf(entry, "tag"));
        return false;
    }
    return true;
}

bool isShadowLabel(const eng::ValueMap& entry) {
    const eng::Value* shadow = find(entry, "isShadow");
    return shadow && shadow->asBool();
}

eng::PhysicsBody* bodyOf(eng::Node* node) {
    return node ? eng::PhysicsBody::getBody(node) : nullptr;
}

bool hitTest(eng::Node* node, const eng::Vec2& worldPoint) {
    if (!node) return false;
    eng::Vec2 local = node->getParent() ? node->getParent()->convertToNodeSpace(worldPoint) : worldPoint;
    return node->getBoundingBox().containsPoint(local);
}

}  // namespace

// ---------------------------------------------------------------- creation

eng::Scene* MemoryCard::createScene(int level, int num) {
    // The layer's init starts the intro, which calls nextObject four seconds later, and that first
    // call shows the level and number set here. The layer learns its scene after create, so init
    // itself can't count on world().
    currentLevel = level;
    currentNum = num;
    Loading::ensureSheets(LoadingTarget::Puzzle, level);
    eng::Scene* scene = eng::Scene::create();
    if (!scene) return nullptr;
    MemoryCard* layer = MemoryCard::create();
    if (!layer) return nullptr;
    layer->physicsScene = scene;

    eng::PhysicsWorld* world = eng::PhysicsWorld::attachTo(scene);
    world->setGravity(eng::Vec2(0, 0));
    world->setSpeed(1.0f);
    eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    // The box is lower than the view by 5 + 123 and its node sits 61.5 under the centre. For a
    // view 1080 high that is a box of 952 from y = 2.5 to 954.5, which leaves the strip with the
    // buttons at the top free.
    eng::PhysicsBody* edge = eng::PhysicsBody::createEdgeBox(
        eng::Size(visible.width - 5, visible.height - 5 - 123), eng::PHYSICSSHAPE_MATERIAL_DEFAULT, 1.0f);
    edge->setGroup(1);
    eng::Node* edgeNode = eng::Node::create();
    edgeNode->setPosition(visibleCenter() - eng::Vec2(0, 61.5f));
    edge->attachTo(edgeNode);
    scene->addChild(edgeNode);

    scene->addChild(layer);
    return scene;
}

MemoryCard* MemoryCard::create() {
    auto* layer = new MemoryCard();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

MemoryCard::~MemoryCard() {
    pieces.clear();
    shadows.clear();
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->stopAllEffects();
    for (const char* path : {"public/audio/s1/p_fish_ch.mp3", "public/audio/s1/p_fish_en.mp3",
                             "memorycard/audio/c_intro.mp3", "memorycard/audio/c_next1.wav", kPressedSound,
                             "memorycard/audio/c_right.mp3", "memorycard/audio/c_wrong.mp3"})
        audio->unloadEffect(path);
}

bool MemoryCard::init() {
    if (!eng::Layer::init()) return false;
    scheduleUpdate();
    autoNextPending = false;
    for (bool& armed : pairArmed) armed = false;
    nextSounds[0] = "memorycard/audio/c_next1.wav";
    nextSounds[1] = "memorycard/audio/c_next2.mp3";
    nextSounds[2] = "memorycard/audio/c_next3.mp3";
    nextSounds[3] = "memorycard/audio/c_next4.mp3";
    nextSounds[4] = "memorycard/audio/c_next5.wav";
    // Tells nextObject that the object given to createScene has not been shown yet.
    started = false;
    snappedCount = 0;
    playEnabled = false;
    solveStreak = 0;

    buildScreen();
    runLionIntro();

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [](eng::EventKeyboard::KeyCode key, eng::Event*) {
        if (key != eng::EventKeyboard::KeyCode::KEY_BACK) return;
        eng::Director::getInstance()->replaceScene(GameApp::createHomeScene());
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    auto* drag = eng::EventListenerTouchOneByOne::create();
    drag->setSwallowTouches(true);
    drag->onTouchBegan = [this](eng::Touch* touch, eng::Event*) { return onDragBegan(touch); };
    drag->onTouchMoved = [this](eng::Touch* touch, eng::Event*) { onDragMoved(touch); };
    drag->onTouchEnded = [this](eng::Touch* touch, eng::Event*) { onDragEnded(touch); };
    drag->onTouchCancelled = [this](eng::Touch* touch, eng::Event*) { onDragEnded(touch); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(drag, this);
    return true;
}

void MemoryCard::buildScreen() {
    eng::Director* director = eng::Director::getInstance();
    eng::Vec2 origin = director->getVisibleOrigin();
    eng::Size visible = director->getVisibleSize();

    if (eng::Sprite* bg = eng::Sprite::create("memorycard/image/c_bg.jpg")) {
        bg->setPosition(visibleCenter());
        bg->setScaleY(1.2f);
        addChild(bg, -3000);
    }
    if (eng::Sprite* bar = eng::Sprite::create("memorycard/image/chengjiuBg.png")) {
        bar->setPosition(960, 1019);
        bar->setScale(1.2f);
        addChild(bar, 123456);
    }

    eng::Sprite* home = eng::Sprite::create("public/ui/p_ui_button_home.png");
    if (home) {
        home->setPosition(78, 992);
        addChild(home, kButtonZ, kHomeSpriteTag);
    }
    eng::LayerColor* homeHit = eng::LayerColor::create(eng::Color4B(100, 100, 100, 0), 100, 100);
    homeHit->setPosition(eng::Vec2(78 - 50, 992 - 50));
    addChild(homeHit, kButtonZ, kHomeHitTag);

    eng::Vec2 medalCenter(960, 1028);
    if (eng::Sprite* medal = eng::Sprite::create("public/pic/p_jiangpai.png")) {
        medal->setAnchorPoint(eng::Vec2(0.5f, 1.0f));
        medal->setPosition(960, 1028 + medal->getContentSize().height / 2);
        medal->setScale(1.2f);
        // The medal hangs from its top edge and swings from 30 to -30 degrees and back, two
        // seconds a round. The hit layer below doesn't swing with it: its place is worked out
        // once, from half the height of the tilted medal.
        medal->setRotation(30);
        medal->runAction(eng::RepeatForever::create(
            eng::Sequence::create(eng::RotateBy::create(1.0f, -60), eng::RotateBy::create(1.0f, 60))));
        addChild(medal, kButtonZ, kMedalSpriteTag);
        medalCenter = medal->getPosition() - eng::Vec2(0, medal->getBoundingBox().size.height / 2);
    }
    eng::LayerColor* medalHit = eng::LayerColor::create(eng::Color4B(100, 100, 100, 0), 100, 100);
    medalHit->setPosition(medalCenter - eng::Vec2(50, 50));
    addChild(medalHit, kButtonZ, kMedalHitTag);

    eng::Vec2 platePosition(1451, 1005);
    if (eng::Sprite* plate = eng::Sprite::create("public/ui/p_ui_mycoin.png")) {
        plate->setPosition(platePosition);
        addChild(plate, kButtonZ, kScorePlateTag);
    }
    GameApp* app = GameApp::getInstance();
    char text[32];
    std::snprintf(text, sizeof text, "%d", app ? app->totalScore : 0);
    if (eng::Label* score = eng::Label::createWithTTF(text, kFont, 60)) {
        score->setColor(eng::Color3B::WHITE);
        score->setAnchorPoint(eng::Vec2(0, 0.5f));
        score->setPosition(platePosition.x - 60, platePosition.y);
        addChild(score, 123458, kScoreLabelTag);
    }

    eng::Sprite* lion = eng::Sprite::create("memorycard/image/c_lion_intro_0001.png");
    // runLionIntro and removeAndAddSprite use the lion without a null test, so one is added even
    // when its picture can't be loaded. The same holds for the play button below.
    if (!lion) lion = eng::Sprite::create();
    eng::Size lionSize = lion->getContentSize();
    lion->setPosition(origin.x + visible.width + lionSize.width / 2, origin.y + lionSize.height / 2);
    addChild(lion, -1, kLionTag);

    eng::Sprite* play = eng::Sprite::create(kPlayNormal);
    if (!play) play = eng::Sprite::create();
    play->setPosition(1009, 135);
    addChild(play, 123456, kPlayTag);

    auto* buttons = eng::EventListenerTouchOneByOne::create();
    buttons->setSwallowTouches(true);
    buttons->onTouchBegan = [this](eng::Touch* touch, eng::Event* event) {
        return onButtonBegan(touch, event);
    };
    buttons->onTouchMoved = [this](eng::Touch* touch, eng::Event* event) { onButtonMoved(touch, event); };
    buttons->onTouchEnded = [this](eng::Touch* touch, eng::Event* event) { onButtonEnded(touch, event); };
    eng::EventDispatcher* dispatcher = getEventDispatcher();
    // A listener serves one node, hence the clones. The lion gets one too: no branch handles its
    // tag, but a touch that gets to it is claimed and goes no further.
    dispatcher->addEventListenerWithSceneGraphPriority(buttons, medalHit);
    dispatcher->addEventListenerWithSceneGraphPriority(buttons->clone(), homeHit);
    dispatcher->addEventListenerWithSceneGraphPriority(buttons->clone(), play);
    dispatcher->addEventListenerWithSceneGraphPriority(buttons->clone(), lion);
}

void MemoryCard::runLionIntro() {
    eng::Node* lion = getChildByTag(kLionTag);
    eng::Size size = lion->getContentSize();
    auto* animation = eng::Animation::create();
    for (int n = 1; n <= 5; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "memorycard/image/c_lion_intro_000%d.png", n);
        animation->addSpriteFrameWithFile(name);
    }
    // Five frames of 0.2 s repeated four times make 4 s, the same as the delay, so nextObject
    // follows as the waving ends.
    animation->setDelayPerUnit(0.2f);
    eng::Vec2 shown = visibleRightBottom() + eng::Vec2(-50 - size.width / 2, size.height / 2);
    // Walk in, speak and wave together; the 4 s delay sets the pace, then the first object comes.
    lion->runAction(eng::Sequence::create(
        eng::Spawn::create(
            eng::Sequence::create(eng::DelayTime::create(0.2f), eng::MoveTo::create(0.3f, shown)),
            eng::DelayTime::create(4.0f),
            eng::CallFunc::create([this] { playEffect("memorycard/audio/c_intro.mp3"); }),
            eng::Repeat::create(eng::Animate::create(animation), 4)),
        eng::CallFunc::create([this] { nextObject(); })));
}

void MemoryCard::onEnter() {
    eng::Layer::onEnter();
    umeng::MobClickCpp::startLevel("card");
    eng::AudioEngine::getInstance()->playBackgroundMusic(kMusic, true);
}

void MemoryCard::onExit() {
    umeng::MobClickCpp::finishLevel("card");
    eng::AudioEngine::getInstance()->stopBackgroundMusic();
    eng::Layer::onExit();
}

// ---------------------------------------------------------------- helpers

eng::PhysicsWorld* MemoryCard::world() const {
    if (physicsScene) return eng::PhysicsWorld::getWorld(physicsScene);
    return eng::PhysicsWorld::getWorld(this);
}

void MemoryCard::touchEnable() {
    playEnabled = true;
}

void MemoryCard::playEffect(std::string path) {
    eng::AudioEngine::getInstance()->playEffect(path, false, 1.0f, 0.0f, 1.0f);
}

// Compares positions as they stand, so both nodes must be children of the same parent, as the
// pairs on this layer are.
double MemoryCard::distance(eng::Node* a, eng::Node* b) {
    double dx = static_cast<double>(a->getPositionX()) - b->getPositionX();
    double dy = static_cast<double>(a->getPositionY()) - b->getPositionY();
    return std::sqrt(dx * dx + dy * dy);
}

std::string MemoryCard::wordSound(bool chinese) const {
    // The folders count from 1: level 0 with the word fish gives public/audio/s1/p_fish_en.mp3.
    char path[256];
    std::snprintf(path, sizeof path, "%s%d%s%s%s", "public/audio/s", currentLevel + 1, "/p_",
                  objectWord.c_str(), chinese ? "_ch.mp3" : "_en.mp3");
    return path;
}

std::string MemoryCard::shapeFileOf(int level, int num) {
    char path[96];
    std::snprintf(path, sizeof path, "memorycard/image/body/c_objectbody%d%d.plist", level, num);
    return path;
}

eng::ValueVector MemoryCard::readObjectEntries(int level, int num) {
    // Level 2, object 7 is the array obj7 in c_objectinfo2.plist. The file is read again on every
    // call and the array returned as a copy; a missing one comes back empty, so callers find
    // nothing to build.
    char file[96];
    std::snprintf(file, sizeof file, "memorycard/image/c_objectinfo%d.plist", level);
    char key[16];
    std::snprintf(key, sizeof key, "obj%d", num);
    eng::ValueMap root = eng::FileUtils::getInstance()->getValueMapFromFile(file);
    auto it = root.find(key);
    if (it == root.end() || it->second.getType() != eng::Value::Type::VECTOR) {
        eng::log("MemoryCard: %s is missing the array \"%s\"", file, key);
        return {};
    }
    return it->second.asValueVector();
}

int MemoryCard::moveOutOfBand(int x, float width, long random) {
    // Leaves x alone outside 695 to 1243. With width 200, x = 800 and a random remainder of 18
    // give 694 - 100 - 18 = 576, and x = 1000 with 26 gives 100 + 1244 + 26 = 1370. Half the width
    // is counted in so that a moved piece clears the middle band with its edge, not just its
    // centre.
    if (x < 695 || x > 1243) return x;
    if (x < 970) return static_cast<int>(694 - width / 2 - static_cast<float>(random % 119));
    return static_cast<int>(width / 2 + 1244 + static_cast<float>(random % 126));
}

std::vector<eng::Vec2> MemoryCard::bounceOffsets(const eng::Vec2& start, const eng::Vec2& target) {
    if (start.x == target.x) {
        float sign = target.y > start.y ? 1.0f : -1.0f;
        return {eng::Vec2(0, 30 * sign), eng::Vec2(0, -50 * sign), eng::Vec2(0, 30 * sign)};
    }
    double k = (static_cast<double>(target.y) - start.y) / (static_cast<double>(target.x) - start.x);
    // q turns the slope into unit steps, and y gets three times the reach of x. From (0, 0) to
    // (300, 400) the slope is 4/3 and q is 5/3, so the steps are (18, 72), (-30, -120) and (18,
    // 72): past the target, back over it, forward again. They add up to (6, 24), not zero.
    double q = std::sqrt(1 + k * k);
    double sx = target.x < start.x ? -1.0 : 1.0;
    double sy = target.y <= start.y ? -1.0 : 1.0;
    double ak = std::fabs(k);
    return {eng::Vec2(static_cast<float>(sx * 30 / q), static_cast<float>(sy * 90 * ak / q)),
            eng::Vec2(static_cast<float>(sx * -50 / q), static_cast<float>(sy * -150 * ak / q)),
            eng::Vec2(static_cast<float>(sx * 30 / q), static_cast<float>(sy * 90 * ak / q))};
}

std::vector<std::string> MemoryCard::pictureFrameNames(const std::string& word, int frames) {
    std::vector<std::string> names;
    for (int i = 0; i < frames; ++i) {
        // One frame gives _0001.png; two give that and _0001_2.png; three give _0001_2.png and
        // _0001_3.png, as the plain picture is left out of longer animations.
        if (i == 0 && frames >= 3) continue;
        char name[128];
        if (i == 0)
            std::snprintf(name, sizeof name, "%s_0001.png", word.c_str());
        else
            std::snprintf(name, sizeof name, "%s_0001_%d.png", word.c_str(), i + 1);
        names.push_back(name);
    }
    return names;
}

// The sprite of a type 0/1 entry: key word + "img" from its first "_".
eng::Node* MemoryCard::makePictureSprite(const eng::ValueMap& entry, std::string* shapeName) const {
    // What stands before the first underscore in img is replaced by the current key word. With the
    // word fish, an img of x_0002.png becomes frame fish_0002.png and shape name fish_0002.
    // objectWord must therefore be set before the first call for an object.
    std::string img = stringOf(entry, "img");
    std::size_t underscore = img.find('_');
    if (underscore == std::string::npos) {
        eng::log("MemoryCard: entry %d has an invalid \"img\" \"%s\", skipped", intOf(entry, "tag"),
                 img.c_str());
        return nullptr;
    }
    std::string frameName = objectWord + img.substr(underscore);
    eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        eng::log("MemoryCard: sprite frame %s is missing, entry skipped", frameName.c_str());
        return nullptr;
    }
    if (shapeName) *shapeName = frameName.substr(0, frameName.find('.'));
    return eng::Sprite::createWithSpriteFrame(frame);
}

eng::Node* MemoryCard::makeLabel(const eng::ValueMap& entry) const {
    eng::Label* label = eng::Label::createWithTTF(stringOf(entry, "word"), kFont, 100);
    if (!label) {
        eng::log("MemoryCard: cannot create the label of entry %d", intOf(entry, "tag"));
        return nullptr;
    }
    // removeAndAddSprite makes the label's body with the same factor of 1.5; the two must change
    // together.
    label->setScale(1.5f);
    return label;
}

void MemoryCard::addOutlineFill(eng::Node* outline) {
    auto* sprite = dynamic_cast<eng::Sprite*>(outline);
    if (!sprite || !sprite->getSpriteFrame()) return;
    eng::Sprite* shape = eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
    eng::ClippingNode* fill = eng::ClippingNode::create(shape);
    eng::LayerColor* brown = eng::LayerColor::create(kOutlineBrown, outline->getContentSize().width,
                                                     outline->getContentSize().height);
    if (!shape || !fill || !brown) return;
    const eng::Size size = outline->getContentSize();
    shape->setPosition(size.width / 2, size.height / 2);
    // Pixels of the shape with an alpha above 0.05 let the brown through, so the transparent
    // surroundings stay empty.
    fill->setAlphaThreshold(0.05f);
    fill->addChild(brown);
    // As a child of the outline the fill flies along with it, and the tag lets it be taken off
    // again when the full-colour picture is shown.
    outline->addChild(fill, 1, kOutlineFillTag);
}

bool MemoryCard::isSnapped(const eng::Node* element) const {
    // The second bound matters while an object flies in: nextObject fills pieces but snapped stays
    // empty until removeAndAddSprite, and a piece then counts as not snapped.
    for (std::size_t i = 0; i < pieces.size() && i < snapped.size(); ++i)
        if (pieces[i] == element) return snapped[i] != 0;
    return false;
}

eng::Node* MemoryCard::holdAt(eng::PhysicsBody* body, const eng::Vec2& at, float maxForce) {
    // The anchor is a body that doesn't move by itself; the pin ties the grabbed point to it, so
    // moving the anchor node pulls the body along. Letting go means removing the returned anchor,
    // which comes back even without a world so that the caller can treat both cases alike.
    eng::Node* anchor = addStaticAnchor(at);
    eng::PhysicsWorld* physics = world();
    if (!physics) return anchor;
    if (auto* joint = eng::PhysicsJointPin::construct(bodyOf(anchor), body, at)) {
        joint->setMaxForce(maxForce);
        joint->setErrorBias(kDragErrorBias);
        physics->addJoint(joint);
    }
    return anchor;
}

eng::Node* MemoryCard::addStaticAnchor(const eng::Vec2& position) {
    eng::Node* node = eng::Node::create();
    node->setPosition(position);
    eng::PhysicsBody* body = eng::PhysicsBody::create(eng::PHYSICS_INFINITY, eng::PHYSICS_INFINITY);
    body->setDynamic(false);
    body->attachTo(node);
    addChild(node);
    return node;
}

void MemoryCard::configureMovableBody(eng::PhysicsBody* body, int tag, int group, float damping) const {
    // onDragBegan gets the pair to arm from the body's tag and passes over bodies with tag 0, so
    // this must be the tag of the node.
    body->setTag(tag);
    body->setGroup(group);
    body->setCategoryBitmask(1);
    body->setContactTestBitmask(2);
    body->setCollisionBitmask(2);
    body->setRotationEnable(false);
    body->setLinearDamping(damping);
}

void MemoryCard::flyIn(eng::Node* node, const eng::Vec2& start, const eng::Vec2& target, bool bounce) {
    node->setPosition(start);
    if (!bounce) {
        node->runAction(eng::MoveTo::create(0.2f, target));
        return;
    }
    // The offsets don't cancel out (30 - 50 + 30 leaves 10), so a last MoveTo brings the node
    // exactly onto the target. The whole flight takes 0.6 s, half of the 1.2 s that nextObject
    // waits before it swaps the pieces.
    std::vector<eng::Vec2> offsets = bounceOffsets(start, target);
    node->runAction(
        eng::Sequence::create(eng::MoveTo::create(0.2f, target), eng::MoveBy::create(0.1f, offsets[0]),
                              eng::MoveBy::create(0.1f, offsets[1]), eng::MoveBy::create(0.1f, offsets[2]),
                              eng::MoveTo::create(0.1f, target)));
}

void MemoryCard::clearObject() {
    if (_pictureHold) _pictureHold->removeFromParentAndCleanup(true);
    _pictureHold = nullptr;
    // The vectors are cleared after the nodes have left the layer; clearing alone would leave them
    // on screen as its children.
    for (eng::Node* node : pieces) {
        node->removeFromParentAndCleanup(true);
    }
    for (eng::Node* node : shadows) {
        node->removeFromParentAndCleanup(true);
    }
    pieces.clear();
    shadows.clear();
    snapped.clear();
    // Snap, lock and spring anchors of the old object (drag anchors stay with their touches).
    std::vector<eng::Node*> anchors;
    // Collected first, since removing a child while walking getChildren would change the list
    // under the loop.
    for (eng::Node* child : getChildren()) {
        if (child->getName() == "staticAnchor") anchors.push_back(child);
    }
    for (eng::Node* node : anchors) {
        bool dragging = false;
        for (auto& entry : touchAnchors) dragging = dragging || entry.second == node;
        if (!dragging) node->removeFromParentAndCleanup(true);
    }
}

// ---------------------------------------------------------------- one object

void MemoryCard::nextObject() {
    // Runs for the first object and again from moveOn. Old pairs, taps and speech flags must be
    // gone before new nodes with the same tags appear, as lookups go by tag.
    for (bool& armed : pairArmed) armed = false;
    objectTaps = 0;
    solved = false;
    chineseSpoken = false;
    englishSpoken = false;
    clearObject();

    // The first call keeps the object createScene was given. Later ones count up: (2, 3) goes to
    // (2, 4), (2, 9) to (3, 0), and (4, 9) back to (0, 0).
    if (!started) {
        started = true;
    } else if (currentNum < 9) {
        ++currentNum;
    } else {
        // The next set's pictures come in, the finished set's go.
        const int finished = currentLevel;
        currentNum = 0;
        currentLevel = currentLevel < 4 ? currentLevel + 1 : 0;
        Loading::ensureSheets(LoadingTarget::Puzzle, currentLevel);
        Loading::releaseSheets(LoadingTarget::Puzzle, finished);
    }
    if (currentNum == 9) Loading::prefetch(LoadingTarget::Puzzle, currentLevel < 4 ? currentLevel + 1 : 0);

    const std::string shapeFile = shapeFileOf(currentLevel, currentNum);
    eng::PhysicsShapeCache::getInstance()->addShapesWithFile(shapeFile);
    eng::ValueVector entries = readObjectEntries(currentLevel, currentNum);
    // Cleared first, so that a broken object doesn't borrow the last word. Pictures and sounds are
    // named after it.
    objectWord.clear();
    if (entries.size() >= 2 && entries[1].getType() == eng::Value::Type::MAP)
        objectWord = stringOf(entries[1].asValueMap(), "word");
    if (objectWord.empty())
        eng::log("MemoryCard: object (%d, %d) has no key word in entry 1", currentLevel, currentNum);

    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries come in from the top, right, bottom and left in turn, from points outside the
        // 1920 by 1080 field. The side goes by the entry's index, so a skipped entry leaves the
        // others' sides as they were.
        eng::Vec2 start;
        switch (i % 4) {
            case 0:
                start = eng::Vec2(static_cast<float>(random32() % 1920 + 1), 1280);
                break;
            case 1:
                start = eng::Vec2(2120, static_cast<float>(random32() % 1080 + 1));
                break;
            case 2:
                start = eng::Vec2(static_cast<float>(random32() % 1920 + 1), -200);
                break;
            default:
                start = eng::Vec2(-200, static_cast<float>(random32() % 1080 + 1));
                break;
        }
        if (!usableEntry(entries[i], static_cast<int>(i))) continue;
        const eng::ValueMap& entry = entries[i].asValueMap();
        eng::Vec2 target = targetOf(entry);
        int tag = intOf(entry, "tag");
        int z = intOf(entry, "zOrder");
        int type = intOf(entry, "type");

        eng::Node* node = nullptr;
        // Type 0 is a shadow picture, type 1 a loose picture, type 2 a label that is either.
        // Shadows land without a bounce and go into shadows; the rest go into pieces. None has a
        // body yet, so nothing can be dragged during the flight.
        if (type == 0) {
            node = makePictureSprite(entry, nullptr);
            if (!node) continue;
            node->setColor(kShadowColor);
            addOutlineFill(node);
            addChild(node, tag == kOutlineTag ? 3 : z, tag);
            flyIn(node, start, target, false);
            shadows.push_back(node);
        } else if (type == 1) {
            node = makePictureSprite(entry, nullptr);
            if (!node) continue;
            addChild(node, z, tag);
            flyIn(node, start, target, true);
            pieces.push_back(node);
        } else if (type == 2) {
            if (!usableLabel(entry)) continue;
            node = makeLabel(entry);
            if (!node) continue;
            if (isShadowLabel(entry)) {
                node->setColor(kShadowColor);
                addChild(node, 3, tag);
                flyIn(node, start, target, false);
                shadows.push_back(node);
            } else {
                node->setColor(kLabelColor);
                addChild(node, z, tag);
                flyIn(node, start, target, true);
                pieces.push_back(node);
            }
        }
    }

    playEffect("memorycard/audio/c_next4.mp3");
    runAction(eng::Sequence::create(eng::DelayTime::create(1.2f),
                                    eng::CallFunc::create([this] { removeAndAddSprite(); })));
    eng::PhysicsShapeCache::getInstance()->removeShapesWithFile(shapeFile);
}

void MemoryCard::removeAndAddSprite() {
    // The flown-in nodes have no bodies. They are replaced by new ones at their targets, and from
    // here on pieces and snapped get one entry each per piece.
    for (eng::Node* node : pieces) {
        node->removeFromParentAndCleanup(true);
    }
    pieces.clear();
    snapped.clear();

    const std::string shapeFile = shapeFileOf(currentLevel, currentNum);
    eng::PhysicsShapeCache* shapes = eng::PhysicsShapeCache::getInstance();
    // createBodyWithName needs the shapes loaded, so the file is added before the loop and dropped
    // again after it.
    shapes->addShapesWithFile(shapeFile);
    eng::ValueVector entries = readObjectEntries(currentLevel, currentNum);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!usableEntry(entries[i], static_cast<int>(i))) continue;
        const eng::ValueMap& entry = entries[i].asValueMap();
        int type = intOf(entry, "type");
        int tag = intOf(entry, "tag");
        eng::Node* node = nullptr;
        eng::PhysicsBody* body = nullptr;
        if (type == 1) {
            std::string shapeName;
            node = makePictureSprite(entry, &shapeName);
            if (!node) continue;
            body = shapes->createBodyWithName(shapeName);
            // A piece without a shape is left out of pieces, so the solved test doesn't wait for
            // it.
            if (!body) {
                eng::log("MemoryCard: shape %s is missing, piece %d skipped", shapeName.c_str(), tag);
                continue;
            }
        } else if (type == 2 && usableLabel(entry) && !isShadowLabel(entry)) {
            node = makeLabel(entry);
            if (!node) continue;
            node->setColor(kLabelColor);
            eng::Size size = node->getContentSize();
            body = eng::PhysicsBody::createBox(eng::Size(size.width * 1.5f, size.height * 1.5f),
                                               eng::PhysicsMaterial(0.0001f, 1.0f, 1.0f));
            body->setMass(200);
        } else {
            continue;
        }
        configureMovableBody(body, tag, static_cast<int>(i), 3.0f);
        node->setPosition(targetOf(entry));
        body->attachTo(node);
        addChild(node, intOf(entry, "zOrder"), tag);
        pieces.push_back(node);
        snapped.push_back(0);
    }

    disperse();
    snappedCount = 0;
    shapes->removeShapesWithFile(shapeFile);

    eng::Node* lion = getChildByTag(kLionTag);
    eng::Size lionSize = lion->getContentSize();
    lion->runAction(
        eng::MoveTo::create(0.3f, visibleRightBottom() + eng::Vec2(lionSize.width / 2, lionSize.height / 2)));
    touchEnable();
}

void MemoryCard::disperse() {
    playEffect("memorycard/audio/c_diverse.wav");
    if (eng::PhysicsWorld* physics = world()) physics->removeAllJoints();
    for (eng::Node* node : pieces) {
        eng::Size size = node->getContentSize();
        float w = size.width;
        float h = size.height;
        // A picture of 300 by 200 has spans of 1620 and 757. Its centre falls between 151 and 1770
        // across and 101 and 857 up, so it lies whole inside the field. A picture as large as the
        // field would make a span zero, which can't be a divisor, and a larger one negative, hence
        // the floor of 1.
        long spanX = 1920 - static_cast<long>(std::floor(w));
        long spanY = 957 - static_cast<long>(std::floor(h));
        if (spanX < 1) spanX = 1;
        if (spanY < 1) spanY = 1;
        int x = static_cast<int>(static_cast<float>(random32() % spanX) + 1 + w / 2);
        int y = static_cast<int>(static_cast<float>(random32() % spanY) + 1 + h / 2);
        x = moveOutOfBand(x, w, random32());
        node->runAction(eng::MoveTo::create(0.5f, eng::Vec2(static_cast<float>(x), static_cast<float>(y))));
    }
    eng::Node* play = getChildByTag(kPlayTag);
    // The sign of y tells whether the button is out: 135 is shown, 135 - 210 = -75 hidden. The
    // test keeps a second call from moving it further down.
    if (play->getPositionY() > 0) play->runAction(eng::MoveBy::create(0.5f, eng::Vec2(0, -210)));
}

// ---------------------------------------------------------------- play

void MemoryCard::update(float /*dt*/) {
    for (int p = 0; p < 5; ++p) {
        // Arming happens in onDragBegan alone, so a piece scattered close to its place doesn't
        // snap by itself. It stays armed after a drag that missed and snaps if it drifts near
        // later.
        if (!pairArmed[p]) continue;
        eng::Node* anchor = getChildByTag(kPairs[p].anchor);
        eng::Node* mover = getChildByTag(kPairs[p].mover);
        if (!anchor || !mover) continue;
        if (distance(anchor, mover) < kSnapDistance) {
            adsorp(kPairs[p].anchor, kPairs[p].mover);
            pairArmed[p] = false;
        }
    }
}

void MemoryCard::adsorp(int anchorTag, int moverTag) {
    eng::Node* anchor = getChildByTag(anchorTag);
    eng::Node* mover = getChildByTag(moverTag);
    // Each element snaps once: a second snap would add another joint and
    // replay the sound and the picture.
    if (!anchor || !mover || isSnapped(mover)) return;
    runAction(eng::Sequence::create(eng::DelayTime::create(1.0f), eng::CallFunc::create([this] {
                                        playEffect("memorycard/audio/c_moveright.wav");
                                    })));

    eng::PhysicsBody* body = bodyOf(mover);
    eng::PhysicsWorld* physics = world();
    if (body && physics) {
        // Shadows carry no body, so the joint gets a static one at the shadow's position. A
        // distance of 0 pulls the piece's centre onto it, and the name lets clearObject find the
        // anchor later.
        eng::Node* fixed = addStaticAnchor(anchor->getPosition());
        fixed->setName("staticAnchor");
        body->setLinearDamping(2.0f);
        auto* joint =
            eng::PhysicsJointDistance::construct(bodyOf(fixed), body, eng::Vec2::ZERO, eng::Vec2::ZERO);
        if (joint) {
            joint->setDistance(0);
            joint->setMaxForce(kSnapForce);
            physics->addJoint(joint);
        }
    }

    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i] == mover && i < snapped.size()) snapped[i] = 1;
    }
    // A held piece has been raised by 100; down at 4 it no longer covers pieces still to be
    // placed, and onDragEnded leaves it alone as it is not above 100.
    if (mover->getLocalZOrder() > 15) reorderChild(mover, 4);

    // Each word is spoken once per object; nextObject clears the flags. The label changes colour
    // 0.1 s after the sound starts.
    if (moverTag == kEnglishLabelTag && !englishSpoken) {
        englishSpoken = true;
        std::string sound = wordSound(false);
        runAction(eng::Sequence::create(eng::DelayTime::create(0.1f),
                                        eng::CallFunc::create([this, sound] { playEffect(sound); })));
        runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), eng::CallFunc::create([this] {
                                            changeLabelColor(kEnglishLabelTag);
                                        })));
    } else if (moverTag == kChineseLabelTag && !chineseSpoken) {
        chineseSpoken = true;
        std::string sound = wordSound(true);
        runAction(eng::Sequence::create(eng::DelayTime::create(0.1f),
                                        eng::CallFunc::create([this, sound] { playEffect(sound); })));
        runAction(eng::Sequence::create(eng::DelayTime::create(0.2f), eng::CallFunc::create([this] {
                                            changeLabelColor(kChineseLabelTag);
                                        })));
    }

    // Looks at the picture pieces alone, tags 1101 to 1199. A label that snaps after the last
    // picture passes this test too, so divideToOne may run again and stops the running animation
    // before it starts a new one.
    bool allPictures = true;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        int tag = pieces[i]->getTag();
        if (tag >= 1101 && tag <= 1199 && (i >= snapped.size() || snapped[i] != 1)) allPictures = false;
    }
    if (allPictures)
        runAction(eng::Sequence::create(eng::DelayTime::create(1.0f),
                                        eng::CallFunc::create([this] { divideToOne(); })));

    // Counted anew from the flags rather than added up, so it can't drift from them. solved guards
    // against a second run of the sequence.
    snappedCount = 0;
    for (int flag : snapped) snappedCount += flag != 0 ? 1 : 0;
    if (snappedCount == static_cast<int>(pieces.size()) && !solved) solvedSequence();
}

void MemoryCard::resetObject(int kind) {
    // Puts pieces back onto their exact targets, pictures for kind 1 and labels otherwise, as a
    // snapped piece may still be on its way. Joints go first, or they would pull the pieces off
    // again. Clearing the flags makes isSnapped false, but solved is already set and keeps the
    // pieces from being grabbed.
    snappedCount = 0;
    for (int& flag : snapped) flag = 0;
    if (eng::PhysicsWorld* physics = world()) physics->removeAllJoints();
    const std::string shapeFile = shapeFileOf(currentLevel, currentNum);
    eng::PhysicsShapeCache::getInstance()->addShapesWithFile(shapeFile);
    eng::ValueVector entries = readObjectEntries(currentLevel, currentNum);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!usableEntry(entries[i], static_cast<int>(i))) continue;
        const eng::ValueMap& entry = entries[i].asValueMap();
        int type = intOf(entry, "type");
        bool matches = kind == 1 ? type == 1 : (type == 2 && !isShadowLabel(entry));
        if (!matches) continue;
        int tag = intOf(entry, "tag");
        for (eng::Node* node : pieces) {
            if (node->getTag() != tag) continue;
            node->stopAllActions();
            node->setPosition(targetOf(entry));
            if (eng::PhysicsBody* body = bodyOf(node)) {
                body->setVelocity(eng::Vec2::ZERO);
                body->setLinearDamping(2.0f);
            }
        }
    }
    eng::PhysicsShapeCache::getInstance()->removeShapesWithFile(shapeFile);
}

void MemoryCard::startPictureAnimation(eng::Node* picture) {
    // The frame count comes from another set of data files: level 0 reads
    // flygame/flygamelevel1.plist and takes frame from the entry whose name_en is the key word. No
    // match leaves the picture still.
    eng::ValueMap level = eng::FileUtils::getInstance()->getValueMapFromFile(
        "flygame/flygamelevel" + std::to_string(currentLevel + 1) + ".plist");
    const eng::Value* enemys = find(level, "enemys");
    if (!enemys || enemys->getType() != eng::Value::Type::VECTOR) return;
    int frames = -1;
    for (const eng::Value& enemy : enemys->asValueVector()) {
        if (enemy.getType() != eng::Value::Type::MAP) continue;
        if (stringOf(enemy.asValueMap(), "name_en") == objectWord) {
            frames = intOf(enemy.asValueMap(), "frame");
            break;
        }
    }
    if (frames <= 0) return;
    // No picture has more than a handful of frames; a damaged count would drive the loop below.
    constexpr int kMaxPictureFrames = 32;
    if (frames > kMaxPictureFrames) {
        eng::log("MemoryCard: invalid frame count %d for %s; using %d", frames, objectWord.c_str(),
                 kMaxPictureFrames);
        frames = kMaxPictureFrames;
    }
    std::vector<eng::SpriteFrame*> list;
    for (const std::string& name : pictureFrameNames(objectWord, frames)) {
        eng::SpriteFrame* frame = eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (frame)
            list.push_back(frame);
        else
            eng::log("MemoryCard: picture frame %s is missing", name.c_str());
    }
    if (list.empty()) return;
    eng::Animation* animation = eng::Animation::createWithSpriteFrames(list, 0.2f);
    picture->runAction(eng::RepeatForever::create(
        eng::Sequence::create(eng::Animate::create(animation), eng::DelayTime::create(0.1f))));
}

void MemoryCard::divideToOne() {
    // Hides the separate pieces and shows the outline in full colour in their place: white is the
    // neutral tint, and the brown fill on top has to go as well. When the last snap also solved
    // the object, this runs 0.1 s after addListenerForObject and works on the new sprite it put
    // under the same tag.
    for (eng::Node* node : pieces) {
        if (node->getTag() >= 1101 && node->getTag() <= 1199) node->setVisible(false);
    }
    eng::Node* picture = getChildByTag(kOutlineTag);
    if (!picture) return;
    picture->setColor(eng::Color3B(255, 255, 255));
    picture->removeChildByTag(kOutlineFillTag);
    picture->stopAllActions();
    picture->setScale(1.0f);
    startPictureAnimation(picture);
}

void MemoryCard::solvedSequence() {
    ++solveStreak;
    solved = true;
    // Arms the way on without a tap: after ten seconds autoNext moves on by itself. Any earlier
    // action with this tag is stopped first, so two can't be waiting at once.
    autoNextPending = true;
    stopActionByTag(kAutoNextActionTag);
    eng::Action* later =
        eng::Sequence::create(eng::DelayTime::create(10.0f), eng::CallFunc::create([this] { autoNext(); }));
    later->setTag(kAutoNextActionTag);
    runAction(later);

    if (auto* lion = dynamic_cast<eng::Sprite*>(getChildByTag(kLionTag))) {
        lion->setTexture("memorycard/image/c_lion_success_0001.png");
        auto* animation = eng::Animation::create();
        for (int n = 1; n <= 3; ++n)
            animation->addSpriteFrameWithFile("memorycard/image/c_lion_success_000" + std::to_string(n) +
                                              ".png");
        animation->setDelayPerUnit(0.2f);
        // solveStreak was raised above, so the first solve counts as 1: solves 1 and 2 get the
        // first sound, 3 to 5 the second, 6 and more the third.
        std::string sound = solveStreak < 3   ? "public/audio/p_success1.mp3"
                            : solveStreak < 6 ? "public/audio/p_success2.mp3"
                                              : "public/audio/p_success3.mp3";
        eng::Size size = lion->getContentSize();
        eng::Vec2 shown = visibleRightBottom() + eng::Vec2(-50 - size.width / 2, size.height / 2);
        eng::Vec2 hidden = visibleRightBottom() + eng::Vec2(size.width / 2, size.height / 2);
        lion->stopAllActions();
        // The steps add up to 0.5 + 0.3 + 1 + 2.4 + 1 + 0.3 = 5.5 s, where 2.4 is three frames of
        // 0.2 s four times, so the lion is gone before autoNext comes after ten.
        lion->runAction(eng::Sequence::create(
            eng::DelayTime::create(0.5f),
            eng::Spawn::create(eng::DelayTime::create(0.3f), eng::MoveTo::create(0.3f, shown)),
            eng::DelayTime::create(1.0f),
            eng::Spawn::create(eng::CallFunc::create([this, sound] { playEffect(sound); }),
                               eng::Repeat::create(eng::Animate::create(animation), 4)),
            eng::DelayTime::create(1.0f), eng::MoveTo::create(0.3f, hidden)));
    }

    // Must precede the pins, which hold a piece in the position it has when they are made.
    resetObject(1);
    resetObject(2);

    eng::PhysicsWorld* physics = world();
    eng::Vec2 center = visibleCenter();
    eng::Node* centerNode = addStaticAnchor(center);
    centerNode->setName("staticAnchor");
    if (physics) physics->removeAllJoints();
    for (eng::Node* node : pieces) {
        eng::PhysicsBody* body = bodyOf(node);
        if (!body || !physics) continue;
        eng::Node* holder = centerNode;
        // Pieces tagged below 1200 share the centre anchor, while the others get one at their own
        // position. Both kinds are named so that clearObject removes them.
        if (node->getTag() >= 1200) {
            holder = addStaticAnchor(node->getPosition());
            holder->setName("staticAnchor");
        }
        auto* pin = eng::PhysicsJointPin::construct(bodyOf(holder), body, center);
        if (!pin) continue;
        pin->setMaxForce(kLockForce);
        physics->addJoint(pin);
    }

    for (eng::Node* node : pieces) {
        if (node->getTag() >= 1101 && node->getTag() <= 1199) node->setVisible(false);
    }
    if (eng::Node* picture = getChildByTag(kOutlineTag)) {
        picture->setColor(eng::Color3B(255, 255, 255));
        picture->removeChildByTag(kOutlineFillTag);
    }

    runAction(eng::Sequence::create(eng::DelayTime::create(0.9f),
                                    eng::CallFunc::create([this] { addListenerForObject(); })));
    // addListenerForObject builds the storage key from these copies, so the solved object is
    // recorded even if the current one has changed by then.
    solvedLevel = currentLevel;
    solvedNum = currentNum;
}

void MemoryCard::addListenerForObject() {
    playEffect("memorycard/audio/c_right.mp3");
    if (eng::ParticleSystem* stars = eng::ParticleSystem::create("memorycard/image/c_xing.plist")) {
        stars->setPosition(969.8f, 550.1f);
        stars->setAutoRemoveOnFinish(true);
        addChild(stars, 123466);
    }

    eng::Node* play = getChildByTag(kPlayTag);
    // Brings the button back from -75 to 135. It stays hidden during play, so the way on opens
    // when an object is solved.
    if (play->getPositionY() < 0)
        play->runAction(eng::Sequence::create(eng::DelayTime::create(0.5f),
                                              eng::MoveBy::create(0.5f, eng::Vec2(0, 210))));

    char key[32];
    // Achieve reads the same key to show the object in colour; level 3, object 7 is round37.
    std::snprintf(key, sizeof key, "round%d%d", solvedLevel, solvedNum);
    eng::UserDefault* store = eng::UserDefault::getInstance();
    store->setBoolForKey(key, true);
    store->flush();

    int total = 0;
    if (GameApp* app = GameApp::getInstance()) {
        // Counts each solve, also of an object that was solved before, as the stored flag isn't
        // looked at.
        app->totalScore += 1;
        total = app->totalScore;
    }
    store->setIntegerForKey("memorycard_score", total);
    store->flush();
    if (auto* score = dynamic_cast<eng::Label*>(getChildByTag(kScoreLabelTag)))
        score->setString(std::to_string(total));

    eng::PhysicsWorld* physics = world();
    if (physics) {
        // These pieces are hidden by now; taking their bodies out keeps them from taking part in
        // the physics around the new picture.
        for (int tag : {1102, 1103, 1104}) {
            if (eng::PhysicsBody* body = physics->getBody(tag)) body->removeFromWorld();
        }
    }

    auto* old = dynamic_cast<eng::Sprite*>(getChildByTag(kOutlineTag));
    if (!old) return;
    // The outline has no body, so a new sprite from the same frame takes over its place and tag,
    // with a box body for the springs to act on.
    eng::Sprite* picture = eng::Sprite::createWithSpriteFrame(old->getSpriteFrame());
    if (!picture) return;
    picture->setPosition(old->getPosition());
    eng::Size size = picture->getContentSize();
    eng::PhysicsBody* body = eng::PhysicsBody::createBox(
        eng::Size(size.width * picture->getScaleX(), size.height * picture->getScaleY()));
    configureMovableBody(body, kOutlineTag, 0, 2.0f);
    body->attachTo(picture);
    // shadows must point to the new sprite, or moveOn and clearObject would handle the old one and
    // leave this one on the layer. The old sprite is removed after the loop, so the layer still
    // keeps it alive during the comparison.
    for (eng::RefPtr<eng::Node>& node : shadows) {
        if (node == old) node = picture;
    }
    old->removeFromParentAndCleanup(true);
    addChild(picture, 0, kOutlineTag);
    // The picture keeps living after the swap.
    startPictureAnimation(picture);

    if (physics && body->getWorld()) {
        eng::Vec2 at = picture->getPosition();
        float w = size.width;
        float h = size.height;
        // Corner anchors lie 20 inside the picture: at (960, 540) with 400 by 300 they are at x
        // 780 and 1140 and y 410 and 670. Each spring goes from its anchor to a far point on the
        // body in the same direction, and the layout is symmetric, so the pulls balance where the
        // picture stands now.
        const eng::Vec2 corners[4] = {
            eng::Vec2(at.x - w / 2 + 20, at.y + h / 2 - 20), eng::Vec2(at.x + w / 2 - 20, at.y + h / 2 - 20),
            eng::Vec2(at.x - w / 2 + 20, at.y - h / 2 + 20), eng::Vec2(at.x + w / 2 - 20, at.y - h / 2 + 20)};
        const eng::Vec2 far[4] = {eng::Vec2(-1250, 1250), eng::Vec2(1250, 1250), eng::Vec2(-1250, -1250),
                                  eng::Vec2(1250, -1250)};
        for (int c = 0; c < 4; ++c) {
            eng::Node* corner = addStaticAnchor(corners[c]);
            corner->setName("staticAnchor");
            auto* spring = eng::PhysicsJointSpring::construct(bodyOf(corner), body, eng::Vec2::ZERO, far[c],
                                                              kSpringStiffness, 1.0f);
            if (spring) physics->addJoint(spring);
        }
    }
    addPictureListener(picture);
}

void MemoryCard::addPictureListener(eng::Node* picture) {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this, picture](eng::Touch* touch, eng::Event*) {
        if (!hitTest(picture, touch->getLocation())) return false;
        // The first tap speaks the Chinese word, the second the English one, and later taps are
        // silent until nextObject sets the count back.
        if (objectTaps == 0)
            playEffect(wordSound(true));
        else if (objectTaps == 1)
            playEffect(wordSound(false));
        ++objectTaps;
        // The finger holds the picture against its springs; they swing it
        // back when it lets go.
        if (_pictureHold) _pictureHold->removeFromParentAndCleanup(true);
        _pictureHold = nullptr;
        if (eng::PhysicsBody* body = bodyOf(picture)) {
            _pictureHold = holdAt(body, touch->getLocation(), kLockForce);
            _pictureHold->setName("pictureHold");
        }
        return true;
    };
    listener->onTouchMoved = [this, picture](eng::Touch* touch, eng::Event*) {
        eng::Vec2 next = picture->getPosition() + touch->getDelta();
        // A step that would take the picture's centre out of 200 to 1720 by 200 to 880 is dropped.
        // Picture and hold move by the same amount, so the pin keeps its point on the picture and
        // doesn't tug.
        if (!(next.x > 200 && next.x < 1720 && next.y > 200 && next.y < 880)) return;
        picture->setPosition(next);
        if (_pictureHold) _pictureHold->setPosition(_pictureHold->getPosition() + touch->getDelta());
    };
    // A cancelled touch must release the hold like a normal end, or the pin would stay until the
    // next touch or the next object.
    auto letGo = [this](eng::Touch*, eng::Event*) {
        if (_pictureHold) _pictureHold->removeFromParentAndCleanup(true);
        _pictureHold = nullptr;
    };
    listener->onTouchEnded = letGo;
    listener->onTouchCancelled = letGo;
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, picture);
}

void MemoryCard::changeLabelColor(int tag) {
    if (eng::Node* node = getChildByTag(tag)) node->setColor(kSpokenColor);
}

void MemoryCard::autoNext() {
    if (!autoNextPending) return;
    moveOn();
}

void MemoryCard::moveOn() {
    // Shared by the play button and autoNext. Stopping the waiting action and clearing its flag
    // keeps the same object from being left twice.
    stopActionByTag(kAutoNextActionTag);
    eng::Node* play = getChildByTag(kPlayTag);
    if (play->getPositionY() > 0) play->runAction(eng::MoveBy::create(0.5f, eng::Vec2(0, -210)));
    autoNextPending = false;
    playEffect(nextSounds[random32() % 5]);
    if (!solved) solveStreak = 0;
    // The pins from solvedSequence would hold the pieces against the flight below.
    if (eng::PhysicsWorld* physics = world()) physics->removeAllJoints();
    playEnabled = false;
    if (auto* sprite = dynamic_cast<eng::Sprite*>(play)) sprite->setTexture(kPlayNormal);

    auto flyTarget = [](std::size_t i) {
        // The same four sides as the arrival, 350 further out: 1280 + 350 = 1630, -200 - 350 =
        // -550. The index runs on from pieces to shadows, so the sides keep alternating.
        switch (i % 4) {
            case 0:
                return eng::Vec2(static_cast<float>(random32() % 1920 + 1), 1630);
            case 1:
                return eng::Vec2(2470, static_cast<float>(random32() % 1080 + 1));
            case 2:
                return eng::Vec2(static_cast<float>(random32() % 1920 + 1), -550);
            default:
                return eng::Vec2(-550, static_cast<float>(random32() % 1080 + 1));
        }
    };
    std::size_t index = 0;
    for (eng::Node* node : pieces) node->runAction(eng::MoveTo::create(0.4f, flyTarget(index++)));
    for (eng::Node* node : shadows) {
        eng::Vec2 target = flyTarget(index++);
        if (node->getTag() == kOutlineTag)
            node->setVisible(false);
        else
            node->runAction(eng::EaseSineIn::create(eng::MoveTo::create(0.4f, target)));
    }
    // The flights last 0.4 s, so nextObject, which removes these nodes, comes after they have
    // left.
    runAction(eng::Sequence::create(
        eng::DelayTime::create(1.1f), eng::CallFunc::create([this] { nextObject(); }),
        eng::DelayTime::create(1.9f), eng::CallFunc::create([this] { touchEnable(); })));
}

void MemoryCard::delayCallback(int tag) {
    eng::Director* director = eng::Director::getInstance();
    // The tag is that of the hit layer, passed on by onButtonEnded after 0.05 s. If the album
    // can't be created the puzzle stays on.
    if (tag == kHomeHitTag) {
        director->replaceScene(GameApp::createHomeScene());
    } else if (tag == kMedalHitTag) {
        umeng::MobClickCpp::event("cardachieve");
        if (eng::Scene* album = Achieve::createScene(currentLevel, currentNum)) director->replaceScene(album);
    }
}

// ---------------------------------------------------------------- touches

bool MemoryCard::onButtonBegan(eng::Touch* touch, eng::Event* event) {
    eng::Node* target = event->getCurrentTarget();
    if (!target || !hitTest(target, touch->getLocation())) return false;
    int tag = target->getTag();
    if (tag == kPlayTag) {
        if (!playEnabled) return false;
        if (auto* sprite = dynamic_cast<eng::Sprite*>(target)) sprite->setTexture(kPlayPressed);
    } else if (tag == kHomeHitTag || tag == kMedalHitTag) {
        target->setScale(0.8f);
        // The picture's tag is looked up as a hundred times the hit layer's; the tag constants
        // have to keep that ratio.
        if (eng::Node* sprite = getChildByTag(tag * 100)) sprite->setScale(0.8f);
    }
    return true;
}

void MemoryCard::onButtonMoved(eng::Touch* touch, eng::Event* event) {
    eng::Node* target = event->getCurrentTarget();
    if (!target || hitTest(target, touch->getLocation())) return;
    target->setScale(1.0f);
    if (eng::Node* home = getChildByTag(kHomeSpriteTag)) home->setScale(1.0f);
    if (eng::Node* medal = getChildByTag(kMedalSpriteTag)) medal->setScale(1.2f);
}

void MemoryCard::onButtonEnded(eng::Touch* touch, eng::Event* event) {
    eng::Node* target = event->getCurrentTarget();
    if (!target) return;
    // Back to full size before the hit test, as the bounding box follows the scale and a release
    // near the edge would be missed at 0.8.
    target->setScale(1.0f);
    if (eng::Node* home = getChildByTag(kHomeSpriteTag)) home->setScale(1.0f);
    if (eng::Node* medal = getChildByTag(kMedalSpriteTag)) medal->setScale(1.2f);
    int tag = target->getTag();
    if (!hitTest(target, touch->getLocation())) {
        if (tag == kPlayTag) {
            if (auto* sprite = dynamic_cast<eng::Sprite*>(target)) sprite->setTexture(kPlayNormal);
        }
        return;
    }
    if (tag == kHomeHitTag || tag == kMedalHitTag) {
        playEffect(kPressedSound);
        runAction(eng::Sequence::create(eng::DelayTime::create(0.05f),
                                        eng::CallFunc::create([this, tag] { delayCallback(tag); })));
    } else if (tag == kPlayTag) {
        moveOn();
    }
}

bool MemoryCard::onDragBegan(eng::Touch* touch) {
    eng::PhysicsWorld* physics = world();
    if (!physics) return false;
    eng::Vec2 location = touch->getLocation();
    eng::PhysicsBody* grabbed = nullptr;
    // Several shapes may lie under the finger; of those that can be moved, the piece with the
    // highest z-order wins.
    for (eng::PhysicsShape* shape : physics->getShapes(location)) {
        eng::PhysicsBody* body = shape->getBody();
        if (!body || body->getTag() == 0 || !body->getNode()) continue;
        // An element in its place stays there: grabbing it again would only
        // replay its snap (and, once all pictures are in, restart the picture).
        if (solved || isSnapped(body->getNode())) continue;
        if (!grabbed || body->getNode()->getLocalZOrder() > grabbed->getNode()->getLocalZOrder())
            grabbed = body;
    }
    if (!grabbed) return false;
    eng::Node* node = grabbed->getNode();
    // Lifts the piece over the others while held; onDragEnded takes the 100 off again. The test
    // stops a second finger on the same piece from lifting it twice.
    if (node->getLocalZOrder() < 100) node->getParent()->reorderChild(node, node->getLocalZOrder() + 100);

    grabbed->setLinearDamping(0.0f);
    for (int p = 0; p < 5; ++p) {
        // Tag 1102 arms pair 2, for instance, and update then starts to measure its distance.
        if (kPairs[p].mover == grabbed->getTag()) pairArmed[p] = true;
    }
    // A label of mass 200 gets 200 * 5000000 = 1e9; a piece lighter than 1 gets the plain 5000000.
    eng::Node* anchor = holdAt(grabbed, location, kDragForce * std::max(1.0f, grabbed->getMass()));
    // A touch ID that already has an anchor keeps it, and the new one is removed so that it
    // doesn't stay on the layer with no touch to end it.
    if (!touchAnchors.emplace(touch->getID(), anchor).second) anchor->removeFromParentAndCleanup(true);
    return true;
}

void MemoryCard::onDragMoved(eng::Touch* touch) {
    auto it = touchAnchors.find(touch->getID());
    if (it != touchAnchors.end()) it->second->setPosition(touch->getLocation());
}

void MemoryCard::onDragEnded(eng::Touch* touch) {
    auto it = touchAnchors.find(touch->getID());
    if (it != touchAnchors.end()) {
        it->second->removeFromParentAndCleanup(true);
        touchAnchors.erase(it);
    }
    eng::PhysicsWorld* physics = world();
    if (!physics) return;
    // Replaces the 0 set by the grab, and also the 3 and 2 that other bodies got when they were
    // made or snapped. The piece glides on a little and comes to rest.
    for (eng::PhysicsBody* body : physics->getAllBodies()) body->setLinearDamping(1.5f);
    for (eng::PhysicsShape* shape : physics->getShapes(touch->getLocation())) {
        eng::PhysicsBody* body = shape->getBody();
        if (!body || body->getTag() == 0 || !body->getNode()) continue;
        eng::Node* node = body->getNode();
        // A piece lifted from 10 to 110 returns to 10. One that snapped while held was put at 4
        // and isn't above 100, so it keeps that.
        if (node->getLocalZOrder() > 100) node->getParent()->reorderChild(node, node->getLocalZOrder() - 100);
        break;
    }
}
