/*
 * Builds the album once in initSprites and afterwards reacts to scrolling and taps. For sets 1 to
 * 5 it reads ten objects through MemoryCard::readObjectEntries, looks up each one's solved flag in
 * the user defaults, and fills a panel with pictures, fitted name labels and trophies. Cells and
 * back button share one set of touch handlers through cloned listeners, so the tag of the touched
 * node decides where replaceScene goes. createScene has to set gameLevel and gameNum first, since
 * the first scroll offset and the way back are taken from them.
 */
#include "game/memorycard/Achieve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/LayerColor.h"
#include "engine/core/Scene.h"
#include "engine/core/Touch.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/ui/ScrollView.h"
#include "game/app/GameApp.h"
#include "game/app/Loading.h"
#include "game/app/WordNames.h"
#include "game/memorycard/MemoryCard.h"

int Achieve::gameLevel = 0;
int Achieve::gameNum = 0;

namespace {

constexpr const char* kFont = "fonts/fangzhengchuyuan.ttf";
constexpr const char* kPressedSound = "public/audio/p_pressed.wav";

const eng::Vec2 kTrophyPositions[3] = {eng::Vec2(-836.1f, 306.3f), eng::Vec2(-721.8f, 300.9f),
                                       eng::Vec2(-783.6f, 238.9f)};
// Solved objects a set needs for each trophy.
constexpr int kTrophyThresholds[3] = {1, 6, 10};

constexpr float kLabelSize = 40;
constexpr float kSmallestLabelSize = 24;

// The two names of a cell: "display name:" ending and the key word starting
// under the cell's centre, one size for both.
struct CellNames {
    float centre = 0;
    std::string name, word;
    float size = kLabelSize;
    float nameWidth = 0, wordWidth = 0;
};

// Measures by building a throwaway label in the same font; a label that can't be made counts as
// width 0.
float textWidth(const std::string& text, float size) {
    eng::Label* probe = eng::Label::createWithTTF(text, kFont, size);
    return probe ? probe->getContentSize().width : 0;
}

void measure(CellNames& cell) {
    cell.nameWidth = textWidth(cell.name, cell.size);
    cell.wordWidth = textWidth(cell.word, cell.size);
}

// A long pair (草莓:strawberry) would run into the next cell's names, or off
// the board at a row's end: such a pair is set a point smaller at a time, the
// wider side of each clash first, until every pair keeps the gap. The others
// keep the full size. `row` is ordered left to right.
void fitRow(std::vector<CellNames>& row, float leftEdge, float rightEdge) {
    // Widths must be known before the first check below. Two cells whose centres are 298 apart
    // have 266 for the left one's word plus the right one's name once the gap of 32 is kept. At
    // the right end a centre at 718 and an edge at 948 leave 198 for the last word.
    for (CellNames& cell : row) measure(cell);
    // Returns false at the smallest size. Sizes fall in whole points from 40 to 24, at most 16
    // times for a cell, so the loop below ends even when a pair still clashes at the smallest
    // size.
    auto shrink = [](CellNames& cell) {
        if (cell.size <= kSmallestLabelSize) return false;
        cell.size -= 1;
        measure(cell);
        return true;
    };
    bool changed = true;
    while (changed) {
        changed = false;
        // A row of n cells has n + 1 borders: k = 0 is the left frame and k = n the right one,
        // each with a cell on one side. For an empty row the single check compares the two edges,
        // which are far enough apart to continue before a null cell could be used.
        for (std::size_t k = 0; k <= row.size(); ++k) {
            CellNames* left = k > 0 ? &row[k - 1] : nullptr;
            CellNames* right = k < row.size() ? &row[k] : nullptr;
            const float from = left ? left->centre + left->wordWidth : leftEdge;
            const float to = right ? right->centre - right->nameWidth : rightEdge;
            if (to - from >= Achieve::kLabelGap) continue;
            CellNames* wider = !left                                 ? right
                               : !right                              ? left
                               : left->wordWidth >= right->nameWidth ? left
                                                                     : right;
            CellNames* other = wider == left ? right : left;
            // The narrower side gives way when the wider one is already at its smallest. Another
            // round follows any change, as one point may not be enough.
            if (shrink(*wider) || (other && shrink(*other))) changed = true;
        }
    }
}

std::string wordOf(const eng::Value& entry) {
    if (entry.getType() != eng::Value::Type::MAP) return std::string();
    auto it = entry.asValueMap().find("word");
    return it == entry.asValueMap().end() ? std::string() : it->second.asString();
}

bool hitTest(eng::Node* node, const eng::Vec2& worldPoint) {
    if (!node || !node->getParent()) return false;
    // The bounding box is in the parent's space, so the world point is converted there first.
    // Cells sit in scrolled panels, where the two spaces differ.
    return node->getBoundingBox().containsPoint(node->getParent()->convertToNodeSpace(worldPoint));
}

eng::Sprite* frameSprite(const std::string& name) {
    if (!eng::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        eng::log("Achieve: sprite frame %s is missing", name.c_str());
        return nullptr;
    }
    return eng::Sprite::createWithSpriteFrameName(name);
}

}  // namespace

eng::Scene* Achieve::createScene(int level, int num) {
    gameLevel = level;
    gameNum = num;
    // The picture sheets must be in the frame cache before the layer is created, as initSprites
    // looks its frames up at once and leaves out those it can't find.
    Loading::ensureSheets(LoadingTarget::PuzzleAlbum);
    eng::Scene* scene = eng::Scene::create();
    Achieve* layer = Achieve::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

Achieve* Achieve::create() {
    auto* layer = new Achieve();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

Achieve::~Achieve() {
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    audio->stopAllEffects();
    audio->unloadEffect(kPressedSound);
}

bool Achieve::init() {
    if (!eng::Layer::init()) return false;
    initSprites();
    return true;
}

// Sets are stacked downwards, so set 4 is at offset 0 and set 1 at (1 - 4) * 840 = -2520. Set 0
// would come to -3360, which is below the lowest offset of -3330, and so gets that limit directly.
float Achieve::initialOffsetFor(int level) {
    if (level == 0) return kLowestOffset;
    return static_cast<float>((level - 4) * 840);
}

void Achieve::initSprites() {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Touches pass on to the scroll view, so a drag that starts on a cell can still scroll the
    // album.
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](eng::Touch* touch, eng::Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](eng::Touch* touch, eng::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](eng::Touch* touch, eng::Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](eng::Touch* touch, eng::Event* event) { onTouchEnded(touch, event); };
    eng::EventDispatcher* dispatcher = getEventDispatcher();

    if (eng::Sprite* bar = eng::Sprite::create("public/ui/p_ui_board.png")) {
        bar->setPosition(960, 1019);
        addChild(bar, 100);
    }
    if (eng::Sprite* title = eng::Sprite::create("memorycardachieve/image/c_achieve.png")) {
        title->setPosition(577, 1022);
        addChild(title, 101);
    }
    eng::Vec2 platePosition(1451, 1005);
    if (eng::Sprite* plate = eng::Sprite::create("public/ui/p_ui_mycoin.png")) {
        plate->setPosition(platePosition);
        addChild(plate, 101);
    }
    GameApp* app = GameApp::getInstance();
    if (eng::Label* score = eng::Label::createWithTTF(std::to_string(app ? app->totalScore : 0), kFont, 60)) {
        score->setColor(eng::Color3B::WHITE);
        score->setAnchorPoint(eng::Vec2(0, 0.5f));
        score->setPosition(platePosition.x - 60, platePosition.y);
        addChild(score, 102);
    }
    eng::Sprite* back = eng::Sprite::create("public/ui/p_ui_back1.png");
    // When the picture is missing an empty sprite takes its place, so the calls below have a node
    // and the separate hit layer still works.
    if (!back) back = eng::Sprite::create();
    back->setPosition(78, 992);
    addChild(back, 101, kBackButtonTag);
    eng::LayerColor* backHit = eng::LayerColor::create(eng::Color4B(100, 100, 100, 0), 150, 150);
    backHit->setPosition(eng::Vec2(78 - 75, 992 - 75));
    addChild(backHit, 1010, kBackHitTag);
    dispatcher->addEventListenerWithSceneGraphPriority(listener, backHit);

    eng::ScrollView* scroll = eng::ScrollView::create(eng::Size(1920, 1058));
    scroll->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    scroll->setPosition(eng::Vec2(0, 0));
    scroll->setDirection(eng::ScrollView::Direction::VERTICAL);
    scroll->setBounceable(false);
    scroll->setContentSize(eng::Size(1920, kContentHeight));
    addChild(scroll, 0, kScrollViewTag);

    eng::UserDefault* store = eng::UserDefault::getInstance();
    for (int i = 1; i <= 5; ++i) {
        eng::Layer* panel = eng::Layer::create();
        panel->setContentSize(eng::Size(1920, 1008));
        // Panels are placed from the top down: the first at 4388 - 504 = 3884, each next 845
        // lower, the fifth at 504. The background sits at (0, 0) of its panel and the cells' x
        // runs to both sides of that point.
        panel->setPosition(960, kContentHeight - 504 - 845 * (i - 1));

        char name[96];
        std::snprintf(name, sizeof name, "memorycardachieve/image/c_bg_0%d.png", i);
        if (eng::Sprite* bg = eng::Sprite::create(name)) {
            bg->setPosition(0, 0);
            panel->addChild(bg);
        }
        std::snprintf(name, sizeof name, "symbol_0%d.png", i);
        if (eng::Sprite* symbol = frameSprite(name)) {
            symbol->setPosition(-780, 305);
            panel->addChild(symbol);
        }

        std::snprintf(name, sizeof name, "memorycard/image/c_objectinfo%d.plist", i - 1);
        int solvedCount = 0;
        // The names of each row are laid out once the row is known.
        struct Placed {
            std::size_t index;
            int row;
            eng::Vec2 at;
            bool solved;
        };
        std::vector<CellNames> rows[2];
        std::vector<Placed> placed;
        for (int j = 0; j < 10; ++j) {
            eng::ValueVector entries = MemoryCard::readObjectEntries(i - 1, j);
            // The key word is in entry 1 and the display name in entry 3, so fewer than four
            // entries can't make a cell.
            if (entries.size() < 4) {
                eng::log("Achieve: object %d of %s has fewer than four entries, skipped", j, name);
                continue;
            }
            std::string word = wordOf(entries[1]);
            std::string display = wordOf(entries[3]);
            if (word.empty()) {
                eng::log("Achieve: object %d of %s has no key word, skipped", j, name);
                continue;
            }
            char key[32];
            // The same key MemoryCard writes when an object is solved; level 3, object 7 gives
            // round37. Both numbers must stay single digits, or two objects could share a key.
            std::snprintf(key, sizeof key, "round%d%d", i - 1, j);
            bool solved = store->getBoolForKey(key, false);
            eng::Sprite* cell = frameSprite(word + (solved ? ".png" : "2.png"));
            if (!cell) continue;
            // Counted after the picture was found, so the trophies go by the solved cells that are
            // on the panel.
            if (solved) ++solvedCount;
            eng::Size size = cell->getContentSize();
            float longer = std::max(size.width, size.height);
            // The longer side becomes 200: a picture of 400 by 300 is scaled by 0.5 to 200 by 150.
            if (longer > 0) cell->setScale(200.0f / longer);
            eng::Vec2 at =
                j < 5 ? eng::Vec2(kCellPitch * j - 474, 230) : eng::Vec2(kCellPitch * j - 1964, -90);
            cell->setPosition(at);
            panel->addChild(cell, 0, 100 * i + j);
            dispatcher->addEventListenerWithSceneGraphPriority(listener->clone(), cell);

            CellNames names;
            names.centre = at.x;
            names.name = display + ":";
            names.word = WordNames::shown(word);
            rows[j < 5 ? 0 : 1].push_back(names);
            placed.push_back({rows[j < 5 ? 0 : 1].size() - 1, j < 5 ? 0 : 1, at, solved});
        }
        // Sized row by row, all cells counted (solved or not), so a name keeps
        // its size as the set fills up.
        const float halfBoard = panel->getContentSize().width / 2 - kBoardFrame;
        // Labels are created after this, since one long pair can also change the size of its
        // neighbour.
        for (std::vector<CellNames>& row : rows) fitRow(row, -halfBoard, halfBoard);
        for (const Placed& p : placed) {
            const CellNames& names = rows[p.row][p.index];
            eng::Label* nameLabel = eng::Label::createWithTTF(names.name, kFont, names.size);
            eng::Label* wordLabel = eng::Label::createWithTTF(names.word, kFont, names.size);
            // Dark brown on the pale panels, as the word album writes its names.
            const eng::Color3B ink(92, 52, 24);
            if (nameLabel) {
                nameLabel->setColor(ink);
                nameLabel->setAnchorPoint(eng::Vec2(1, 0.5f));
                nameLabel->setPosition(p.at - eng::Vec2(0, 180));
                nameLabel->setVisible(p.solved);
                panel->addChild(nameLabel);
            }
            if (wordLabel) {
                wordLabel->setColor(ink);
                wordLabel->setAnchorPoint(eng::Vec2(0, 0.5f));
                wordLabel->setPosition(p.at - eng::Vec2(0, 180));
                wordLabel->setVisible(p.solved);
                panel->addChild(wordLabel);
            }
        }
        for (int k = 0; k < 3; ++k) {
            // With six solved objects in set 2 the first two trophies use thing_0201.png and the
            // third thing_0202.png.
            std::snprintf(name, sizeof name, "thing_0%d0%d.png", i,
                          solvedCount >= kTrophyThresholds[k] ? 1 : 2);
            if (eng::Sprite* trophy = frameSprite(name)) {
                trophy->setPosition(kTrophyPositions[k]);
                panel->addChild(trophy, 0, 10 * i + k);
            }
        }
        scroll->addChild(panel);
    }
    scroll->setContentOffset(eng::Vec2(0, initialOffsetFor(gameLevel)));
    // Set after the first offset so the view's own clamp does not call us before we are ready.
    scroll->setDelegate(this);
    scrollViewDidScroll(scroll);

    if (store->getBoolForKey("inFirst", true)) {
        store->setBoolForKey("inFirst", false);
        store->flush();
    }

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::EventKeyboard::KeyCode key, eng::Event*) {
        if (key == eng::EventKeyboard::KeyCode::KEY_BACK) replaceScene(0, 0);
    };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
}

void Achieve::replaceScene(int level, int num) {
    if (eng::Scene* scene = MemoryCard::createScene(level, num))
        eng::Director::getInstance()->replaceScene(scene);
}

void Achieve::scrollViewDidScroll(eng::ScrollView* view) {
    eng::Node* container = view ? view->getContainer() : nullptr;
    if (!container) return;
    eng::Vec2 at = container->getPosition();
    // Keeps x at 0 and y between -3330 and 0; a y of 25 becomes 0. The position is written back
    // just when it differs.
    eng::Vec2 clamped(0, std::min(0.0f, std::max(kLowestOffset, at.y)));
    if (clamped != at) container->setPosition(clamped);
}

void Achieve::scrollViewDidZoom(eng::ScrollView* /*view*/) {}

void Achieve::restScale(eng::Node* target) {
    if (target->getTag() == kBackHitTag) {
        target->setScale(1.0f);
        if (eng::Node* back = getChildByTag(kBackButtonTag)) back->setScale(1.0f);
        return;
    }
    target->setScale(1.0f);
}

bool Achieve::onTouchBegan(eng::Touch* touch, eng::Event* event) {
    touchStart = touch->getLocation();
    eng::Node* target = event->getCurrentTarget();
    if (!hitTest(target, touch->getLocation())) return false;
    target->setScale(0.8f);
    if (target->getTag() == kBackHitTag) {
        if (eng::Node* back = getChildByTag(kBackButtonTag)) back->setScale(0.8f);
    }
    return true;
}

void Achieve::onTouchMoved(eng::Touch* touch, eng::Event* event) {
    touchMoved = true;
    eng::Node* target = event->getCurrentTarget();
    if (target && !hitTest(target, touch->getLocation())) restScale(target);
}

void Achieve::onTouchEnded(eng::Touch* touch, eng::Event* event) {
    eng::Vec2 end = touch->getLocation();
    // Moves of less than 10 on both axes still count as a tap. onTouchMoved has set the flag for
    // any move, and a longer one leaves it set, which makes a scroll end without opening an
    // object.
    if (std::fabs(end.x - touchStart.x) < 10 && std::fabs(end.y - touchStart.y) < 10) touchMoved = false;
    eng::Node* target = event->getCurrentTarget();
    if (!target) {
        touchMoved = false;
        return;
    }
    restScale(target);
    if (hitTest(target, end) && !touchMoved) {
        eng::AudioEngine::getInstance()->playEffect(kPressedSound);
        int tag = target->getTag();
        // Cell tags were built as 100 * i + j with i from 1, so tag 307 gives level 2 and object
        // 7. The back layer has tag 1, which would not decode, and takes the object the album was
        // opened from.
        int level = tag == kBackHitTag ? gameLevel : tag / 100 - 1;
        int num = tag == kBackHitTag ? gameNum : tag % 100;
        runAction(
            eng::Sequence::create(eng::DelayTime::create(0.05f),
                                  eng::CallFunc::create([this, level, num] { replaceScene(level, num); })));
    }
    touchMoved = false;
}
