/*
 * Shows an album of five pages with ten words each in a vertical scroll view: met words in colour
 * with their names, the others as their second picture. init builds the fixed bar, then the pages,
 * then gives the pictures their touch listeners, which needs the pages in place. A touch runs
 * through began, moved and ended; one that counts as a tap either leaves the scene or goes to
 * tapPicture, which speaks the word and starts its animation. Tags carry level and word number
 * from building to tapping, and the stored flags decide what is met.
 */
#include "game/flygame/Achieve1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/NotificationCenter.h"
#include "engine/base/UserDefault.h"
#include "engine/base/Value.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Touch.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/ScrollView.h"
#include "game/app/GameApp.h"
#include "game/app/Loading.h"
#include "game/app/WordNames.h"
#include "game/app/Resourses.h"
#include "game/flygame/FlyGameLayer.h"

using namespace eng;

int Achieve1::gameLevel = 0;
int Achieve1::gameNum = 0;

namespace {

const char* const kPressed = "public/audio/p_pressed.wav";
// This opacity doubles as a mark: playAnimation sets it, and the touch code reads it back to tell
// that a picture must keep kAnimatingScale. Another use of opacity 240 on a picture would be
// mistaken for the mark.
constexpr uint8_t kAnimatingOpacity = 240;
constexpr float kAnimatingScale = 0.41f;
// The names under a met word.
const Color3B kNameColour(92, 52, 24);

std::string format(const char* pattern, int value) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string format2(const char* pattern, int a, int b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

void ensureSheet(const std::string& plist) {
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    if (!frames->isSpriteFramesWithFileLoaded(plist)) frames->addSpriteFramesWithFile(plist);
}

// The string under `key` of entry `index` of an object's array, or empty.
const ValueMap* entryOf(const ValueVector& object, std::size_t index) {
    // A short array or an entry that is not a map gives null, which stringOf and intOf turn into
    // an empty string or 0, so callers can chain them without checks.
    if (index >= object.size() || object[index].getType() != Value::Type::MAP) return nullptr;
    return &object[index].asValueMap();
}

std::string stringOf(const ValueMap* entry, const char* key) {
    if (!entry) return std::string();
    auto it = entry->find(key);
    return it == entry->end() ? std::string() : it->second.asString();
}

int intOf(const ValueMap* entry, const char* key) {
    if (!entry) return 0;
    auto it = entry->find(key);
    return it == entry->end() ? 0 : it->second.asInt();
}

bool isMet(int levelIndex, int num) {
    // Level index 2 and word 7 give the key "round127". Both parts are single digits here, which
    // keeps the joined keys distinct.
    return UserDefault::getInstance()->getBoolForKey(format2("round1%d%d", levelIndex, num).c_str(), false);
}

}  // namespace

Achieve1* Achieve1::createScene(int levelIndex, int num) {
    // Stored before create because init reads gameLevel to choose the page it scrolls to.
    gameLevel = levelIndex;
    gameNum = num;
    return Achieve1::create();
}

float Achieve1::initialOffset(int levelIndex) {
    // Level 4 gives 840 * 4 - 3360 = 0 and level 1 gives -2520; level 0 takes the lower scroll
    // limit instead of the formula.
    return levelIndex == 0 ? kLowestOffset : 840.0f * static_cast<float>(levelIndex) - 3360.0f;
}

Achieve1::~Achieve1() {
    // The observer's callback captures this, so it must be gone before the object is. The flag
    // covers an init that returned early, before the observer was added.
    if (_observing) NotificationCenter::getInstance()->removeObserver(this, "COINCHANGED");
    if (Director::getGeneration() != 0) {
        AudioEngine* audio = AudioEngine::getInstance();
        audio->stopAllEffects();
        audio->unloadEffect(kPressed);
    }
}

bool Achieve1::init() {
    if (!Layer::init()) return false;
    canPlayEffect = true;
    setTag(1);
    // The five sheets and backgrounds, decoded side by side (the puzzle album's own set); a
    // word's animation frames (its level's picture sheet) load when it is tapped.
    Loading::ensureSheets(LoadingTarget::PuzzleAlbum);
    GameApp* game = GameApp::getInstance();

    struct Fixed {
        const char* file;
        int z;
        int tag;
        Vec2 at;
    };
    for (const Fixed& f :
         {Fixed{"public/ui/p_ui_board.png", 100, Node::INVALID_TAG, Vec2(960, 1019)},
          Fixed{"memorycardachieve/image/c_achieve.png", 101, Node::INVALID_TAG, Vec2(577, 1022)},
          Fixed{"public/ui/p_ui_mycoin.png", 101, kCoinBoardTag, Vec2(1451, 1005)},
          Fixed{"public/ui/p_ui_back1.png", 101, kBackButtonTag, Vec2(78, 992)}}) {
        Sprite* sprite = Sprite::create(f.file);
        if (!sprite) continue;
        sprite->setPosition(f.at);
        addChild(sprite, f.z, f.tag);
        if (f.tag == kBackButtonTag) _backButton = sprite;
    }
    coinLabel =
        Label::createWithTTF(format("%d", game ? game->totalScore : 0), Resourses::getInstance()->font, 60);
    // The coin observer below uses the label without a check, so the page does not open without
    // it.
    if (!coinLabel) return false;
    coinLabel->setColor(Color3B::WHITE);
    coinLabel->setAnchorPoint(Vec2(0, 0.5f));
    coinLabel->setPosition(Vec2(1451, 1005) - Vec2(60, 0));
    addChild(coinLabel, 102, kCoinLabelTag);

    LayerColor* backArea = LayerColor::create(Color4B(0, 0, 0, 0), 150, 150);
    // Moving by half of the 150 by 150 size centres this transparent area on the back button at
    // (78, 992), which gives the button a fixed touch area.
    backArea->setPosition(Vec2(78, 992) - Vec2(75, 75));
    addChild(backArea, 1010, kBackAreaTag);

    scrollView = ScrollView::create(Size(1920, 1058));
    if (!scrollView) return false;
    scrollView->setAnchorPoint(Vec2(0.5f, 0.5f));
    scrollView->setPosition(0, 0);
    scrollView->setContentSize(Size(1920, 4388));
    scrollView->setDirection(ScrollView::Direction::VERTICAL);
    scrollView->setBounceable(false);
    scrollView->setDelegate(this);
    addChild(scrollView, 0, kScrollTag);

    auto* nodeTouches = EventListenerTouchOneByOne::create();
    // Touches are not swallowed, so a drag that starts on a picture can still scroll the view.
    nodeTouches->setSwallowTouches(false);
    nodeTouches->onTouchBegan = [this](Touch* t, Event* e) { return onNodeTouchBegan(t, e); };
    nodeTouches->onTouchMoved = [this](Touch* t, Event* e) { onNodeTouchMoved(t, e); };
    nodeTouches->onTouchEnded = [this](Touch* t, Event* e) { onNodeTouchEnded(t, e); };
    nodeTouches->onTouchCancelled = [this](Touch* t, Event* e) { onNodeTouchMoved(t, e); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(nodeTouches, backArea);

    for (int levelIndex = 0; levelIndex < 5; ++levelIndex) buildPage(levelIndex);
    for (int k = 1; k <= 5; ++k) {
        for (int n = 0; n < 10; ++n) {
            Node* page = scrollView->getContainer()->getChildByTag(k);
            Node* picture = page ? page->getChildByTag(100 * k + n) : nullptr;
            // A listener can be registered for one node at a time, and the original belongs to
            // backArea, so a picture gets a clone with the same callbacks. A word that buildPage
            // skipped has no node and is passed over.
            if (picture)
                getEventDispatcher()->addEventListenerWithSceneGraphPriority(nodeTouches->clone(), picture);
        }
    }

    NotificationCenter::getInstance()->addObserver(this, "COINCHANGED", [this](Ref*) {
        if (GameApp* app = GameApp::getInstance()) coinLabel->setString(format("%d", app->totalScore));
    });
    _observing = true;

    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [this](EventKeyboard::KeyCode key, Event*) {
        if (key != EventKeyboard::KeyCode::KEY_BACK) return;
        runAction(Sequence::create(DelayTime::create(0.05f), CallFunc::create([this] { replaceScene(); })));
    };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // A level outside 0 to 4 opens the nearest page instead of scrolling past the content.
    const int level = std::clamp(gameLevel, 0, 4);
    scrollView->setContentOffset(Vec2(0, initialOffset(level)));

    UserDefault* store = UserDefault::getInstance();
    if (store->getBoolForKey("inFirst", true)) {
        store->setBoolForKey("inFirst", false);
        store->flush();
    }

    // Whatever the pictures and the view leave is kept from the game beneath.
    auto* guard = EventListenerTouchOneByOne::create();
    // Registered on the layer itself, this listener comes after those of the children drawn above
    // it, so the pictures and the scroll view get a touch first.
    guard->setSwallowTouches(true);
    guard->onTouchBegan = [](Touch*, Event*) { return true; };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(guard, this);
    return true;
}

void Achieve1::buildPage(int levelIndex) {
    const int k = levelIndex + 1;
    Layer* page = Layer::create();
    page->setContentSize(Size(1920, 1008));
    // Pages stack downwards in steps of 845: level index 0 sits at y = 3884 and index 4 at 504.
    // The page's tag is the level counted from 1, which init uses to find it again.
    page->setPosition(960, 3884 - 845 * levelIndex);
    scrollView->addChild(page, 0, k);

    if (Sprite* background = Sprite::create(format("memorycardachieve/image/c_bg_0%d.png", k))) {
        background->setPosition(0, 0);
        page->addChild(background, 0);
    }
    if (Sprite* symbol = Sprite::createWithSpriteFrameName(format("symbol_0%d.png", k))) {
        symbol->setPosition(-780, 305);
        page->addChild(symbol, 1);
    }

    const ValueMap info = FileUtils::getInstance()->getValueMapFromFile(
        format("memorycard/image/c_objectinfo%d.plist", levelIndex));
    if (info.empty()) log("Achieve1: object info of level %d is missing", k);
    int met = 0;
    for (int n = 0; n < 10; ++n) {
        auto it = info.find(format("obj%d", n));
        // A word without usable data leaves its place empty, and the positions and tags of the
        // others stay the same, since both come from n.
        if (it == info.end() || it->second.getType() != Value::Type::VECTOR) continue;
        const ValueVector& object = it->second.asValueVector();
        const ValueMap* keyEntry = entryOf(object, 1);
        const std::string word = stringOf(keyEntry, "word");
        if (word.empty()) continue;
        const bool shown = isMet(levelIndex, n);
        // A met word uses the frame "word.png", an unmet one "word2.png".
        Sprite* picture = Sprite::createWithSpriteFrameName(word + (shown ? ".png" : "2.png"));
        if (!picture) continue;
        const Size size = picture->getContentSize();
        const float longest = std::max(size.width, size.height);
        // Scales the longer side to 200: a 400 by 300 frame gets 0.5. The check avoids dividing by
        // zero for an empty frame.
        if (longest > 0) picture->setScale(200.0f / longest);
        // Two rows of five: n = 0 lands at (-474, 230), and n = 7 is the third of the lower row,
        // at 298 * 2 - 474 = 122, -90.
        const Vec2 at = n < 5 ? Vec2(298.0f * n - 474, 230) : Vec2(298.0f * (n - 5) - 474, -90);
        picture->setPosition(at);
        _pictures.push_back(PictureInfo{intOf(keyEntry, "frame"), word});
        // The sprite keeps a bare pointer into _pictures, read later by tapPicture and
        // playAnimation, so an entry must keep its address while further entries are added.
        picture->setUserData(&_pictures.back());
        // The tag packs level and word: level index 2 and word 4 give 304. tapPicture unpacks it,
        // so both must change together.
        page->addChild(picture, 2, 100 * k + n);
        if (!shown) continue;
        ++met;
        const std::string display = stringOf(entryOf(object, 3), "word");
        Label* name = Label::createWithTTF(display + ":", Resourses::getInstance()->font, 40);
        Label* key = Label::createWithTTF(WordNames::shown(word), Resourses::getInstance()->font, 40);
        for (Label* label : {name, key}) {
            if (!label) continue;
            label->setColor(kNameColour);
            label->setPosition(at - Vec2(0, 180));
            page->addChild(label, 2);
        }
        // Both labels share one position. Anchoring the first at its right edge and the second at
        // its left makes them meet there, whatever their lengths.
        if (name) name->setAnchorPoint(Vec2(1, 0.5f));
        if (key) key->setAnchorPoint(Vec2(0, 0.5f));
    }

    struct Ornament {
        int threshold;
        Vec2 at;
    };
    const Ornament ornaments[3] = {
        {1, Vec2(-836.1f, 306.3f)}, {6, Vec2(-721.8f, 300.9f)}, {10, Vec2(-783.6f, 238.9f)}};
    for (int i = 0; i < 3; ++i) {
        // With 6 words met, the ornaments with thresholds 1 and 6 are lit and the one for 10 shows
        // its second picture.
        const bool lit = met >= ornaments[i].threshold;
        if (Sprite* ornament =
                Sprite::createWithSpriteFrameName(format2("thing_0%d0%d.png", k, lit ? 1 : 2))) {
            ornament->setPosition(ornaments[i].at);
            page->addChild(ornament, 3, 10 * k + i);
        }
    }
}

void Achieve1::scrollViewDidScroll(ScrollView* view) {
    Node* container = view->getContainer();
    if (!container) return;
    const Vec2 at = container->getPosition();
    // Pins x to 0 and holds y between the two limits, correcting the container after the view has
    // moved it.
    const Vec2 clamped(0, std::clamp(at.y, kLowestOffset, kHighestOffset));
    if (clamped != at) container->setPosition(clamped);
}

bool Achieve1::touchInside(Node* node, Touch* touch) const {
    if (!node || !node->getParent()) return false;
    // Pictures scrolled out of the view are clipped away: nothing to tap there.
    if (node->getTag() != kBackAreaTag && scrollView) {
        const Vec2 inView = scrollView->convertToNodeSpace(touch->getLocation());
        const Size view = scrollView->getViewSize();
        if (inView.x < 0 || inView.y < 0 || inView.x > view.width || inView.y > view.height) return false;
    }
    return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(touch->getLocation()));
}

void Achieve1::restoreScale(Node* node) {
    if (node->getTag() == kBackAreaTag) {
        node->setScale(1);
        if (_backButton) _backButton->setScale(1);
        return;
    }
    node->setScale(node->getOpacity() == kAnimatingOpacity ? kAnimatingScale : 1.0f);
}

bool Achieve1::onNodeTouchBegan(Touch* touch, Event* event) {
    Node* node = event->getCurrentTarget();
    // Kept so that onNodeTouchEnded can measure how far the finger travelled. It is shared by the
    // listeners, not stored per node.
    touchStart = touch->getLocation();
    if (!touchInside(node, touch)) return false;
    if (node->getTag() == kBackAreaTag) {
        node->setScale(0.8f);
        if (_backButton) _backButton->setScale(0.8f);
    } else {
        node->setScale(node->getOpacity() == kAnimatingOpacity ? kAnimatingScale : 0.8f);
    }
    return true;
}

void Achieve1::onNodeTouchMoved(Touch* touch, Event* event) {
    Node* node = event->getCurrentTarget();
    touchMoved = true;
    // Sliding off the node gives its scale back at once, before the finger lifts.
    if (node && !touchInside(node, touch)) restoreScale(node);
}

void Achieve1::onNodeTouchEnded(Touch* touch, Event* event) {
    Node* node = event->getCurrentTarget();
    const Vec2 end = touch->getLocation();
    // Small jitter still counts as a tap: an end 6 and 9 units away clears the flag, while 12
    // units along one axis leaves it set and the tap is dropped.
    if (std::abs(end.x - touchStart.x) < 10 && std::abs(end.y - touchStart.y) < 10) touchMoved = false;
    if (!node) return;
    restoreScale(node);
    if (touchInside(node, touch) && !touchMoved) {
        AudioEngine::getInstance()->playEffect(kPressed);
        if (node->getTag() == kBackAreaTag) {
            runAction(
                Sequence::create(DelayTime::create(0.05f), CallFunc::create([this] { replaceScene(); })));
        } else {
            tapPicture(node);
        }
    }
    touchMoved = false;
}

void Achieve1::tapPicture(Node* picture) {
    if (!canPlayEffect) return;
    // The gate closes for one second before the word is checked, so tapping an unmet word also
    // holds off the next tap.
    canPlayEffect = false;
    runAction(Sequence::create(DelayTime::create(1.0f), CallFunc::create([this] { setCanPlayEffect(); })));
    const int tag = picture->getTag();
    // Tag 304 gives level index 304 / 100 - 1 = 2 and word 4. The sound folder below uses the
    // level counted from 1, here s3.
    const int levelIndex = tag / 100 - 1;
    const int num = tag % 100;
    if (!isMet(levelIndex, num)) return;
    const auto* info = static_cast<const PictureInfo*>(picture->getUserData());
    if (!info) return;
    GameApp* game = GameApp::getInstance();
    const bool chinese = game && game->language == Language::Chinese;
    char path[256];
    std::snprintf(path, sizeof path, "%s%d%s%s%s", "public/audio/s", tag / 100, "/p_", info->word.c_str(),
                  chinese ? "_ch.mp3" : "_en.mp3");
    AudioEngine::getInstance()->playEffect(path);
    playAnimation(picture);
}

void Achieve1::playAnimation(Node* picture) {
    if (!picture) return;
    // One picture animates at a time: the loop of the previous one stops before a new one starts,
    // also when the same picture is tapped again.
    if (animatedPicture) animatedPicture->stopActionByTag(kAnimationAction);
    const auto* info = static_cast<const PictureInfo*>(picture->getUserData());
    if (!info) return;
    ensureSheet(format("public/pic/p_s%d_0001.plist", picture->getTag() / 100));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    std::vector<SpriteFrame*> frames;
    auto add = [&](const std::string& name) {
        if (SpriteFrame* frame = cache->getSpriteFrameByName(name)) frames.push_back(frame);
    };
    // With 2 frames the list is _0001 and _0001_2; with 5 it is _0001_2 to _0001_5, without the
    // base picture. A count of 0 or 1 leaves the base picture alone. Names missing from the cache
    // are skipped.
    if (info->frames < 3) add(info->word + "_0001.png");
    for (int k = 2; k <= info->frames; ++k) add(info->word + "_0001_" + std::to_string(k) + ".png");
    if (!frames.empty()) {
        Animation* animation = Animation::createWithSpriteFrames(frames, 0.2f);
        // Four frames at 0.2 s plus the 0.1 s pause make a loop of 0.9 s.
        Action* loop =
            RepeatForever::create(Sequence::create(Animate::create(animation), DelayTime::create(0.1f)));
        loop->setTag(kAnimationAction);
        picture->runAction(loop);
    }
    // Scale and opacity are set even when no frame was found, so later touches treat the picture
    // as animating either way.
    picture->setScale(kAnimatingScale);
    picture->setOpacity(kAnimatingOpacity);
    animatedPicture = picture;
}

void Achieve1::setCanPlayEffect() {
    canPlayEffect = true;
}

void Achieve1::replaceScene() {
    // Cleared before the pop, so the flag is already down when the game beneath runs again.
    FlyGameLayer::isShowAchieve = false;
    Director* director = Director::getInstance();
    // Pushed over the game: pop back to it. Opened on its own there is nothing beneath to return to.
    if (director->getSceneCount() > 1) director->popScene();
}
