#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/Value.h"
#include "engine/core/Layer.h"

namespace eng {
class EventListenerTouchOneByOne;
class Node;
class PhysicsBody;
class PhysicsWorld;
class Scene;
class Touch;
class Event;
}  // namespace eng

// The picture puzzle page: one object at a time flies in complete, falls
// apart into physical pieces and labels, and the child drags them back until
// they snap. Lives in a scene that owns a physics world. Main thread only.
class MemoryCard : public eng::Layer {
public:
    // Tags of the page's own widgets.
    static constexpr int kHomeHitTag = 101;
    static constexpr int kMedalHitTag = 102;
    static constexpr int kPlayTag = 103;
    static constexpr int kLionTag = 104;
    static constexpr int kHomeSpriteTag = 10100;
    static constexpr int kMedalSpriteTag = 10200;
    static constexpr int kScorePlateTag = 10086;
    static constexpr int kScoreLabelTag = 20000;
    // Tags of an object's elements.
    static constexpr int kOutlineTag = 1101;
    static constexpr int kChineseLabelTag = 1202;
    static constexpr int kEnglishLabelTag = 1204;
    // Distance under which an armed pair snaps.
    static constexpr double kSnapDistance = 250.0;

    // The running object (level 0..4, num 0..9); outlives the page.
    static int currentLevel;
    static int currentNum;

    static eng::Scene* createScene(int level, int num);
    static MemoryCard* create();
    ~MemoryCard() override;
    bool init() override;
    void onEnter() override;
    void onExit() override;

    void nextObject();
    void removeAndAddSprite();
    void disperse();
    void touchEnable();
    void playEffect(std::string path);
    double distance(eng::Node* a, eng::Node* b);

    void update(float dt) override;
    void adsorp(int anchorTag, int moverTag);
    void resetObject(int kind);
    void divideToOne();
    void addListenerForObject();
    void autoNext();
    void changeLabelColor(int tag);
    void delayCallback(int tag);

    // The scatter rule that keeps an element out of the outline's band:
    // x inside [695, 1243] moves left or right of it by `random`.
    static int moveOutOfBand(int x, float width, long random);
    // The three bounce offsets of an element flying from `start` to `target`.
    static std::vector<eng::Vec2> bounceOffsets(const eng::Vec2& start, const eng::Vec2& target);
    // Frame names of a word's animation with `frames` frames.
    static std::vector<std::string> pictureFrameNames(const std::string& word, int frames);
    // The object's element array from its level's object-info file, or an
    // empty list (one log line) when the file or the key is missing.
    static eng::ValueVector readObjectEntries(int level, int num);
    static std::string shapeFileOf(int level, int num);
    std::string wordSound(bool chinese) const;

    eng::Scene* physicsScene = nullptr;
    std::unordered_map<int, eng::Node*> touchAnchors;
    std::string objectWord;
    std::vector<eng::RefPtr<eng::Node>> pieces;
    std::vector<eng::RefPtr<eng::Node>> shadows;
    std::vector<int> snapped;
    bool started = false;
    int snappedCount = 0;
    bool playEnabled = false;
    bool englishSpoken = false;
    bool chineseSpoken = false;
    bool solved = false;
    int objectTaps = 0;
    int solveStreak = 0;
    std::string nextSounds[5];
    bool autoNextPending = false;
    bool pairArmed[5] = {false, false, false, false, false};
    int solvedLevel = 0;
    int solvedNum = 0;

private:
    MemoryCard() = default;

    eng::PhysicsWorld* world() const;
    void buildScreen();
    void runLionIntro();
    void flyIn(eng::Node* node, const eng::Vec2& start, const eng::Vec2& target, bool bounce);
    eng::Node* makePictureSprite(const eng::ValueMap& entry, std::string* shapeName) const;
    eng::Node* makeLabel(const eng::ValueMap& entry) const;
    eng::Node* addStaticAnchor(const eng::Vec2& position);
    void configureMovableBody(eng::PhysicsBody* body, int tag, int group, float damping) const;
    void solvedSequence();
    void startPictureAnimation(eng::Node* picture);
    void moveOn();
    void clearObject();

    bool onButtonBegan(eng::Touch* touch, eng::Event* event);
    void onButtonMoved(eng::Touch* touch, eng::Event* event);
    void onButtonEnded(eng::Touch* touch, eng::Event* event);
    bool onDragBegan(eng::Touch* touch);
    void onDragMoved(eng::Touch* touch);
    void onDragEnded(eng::Touch* touch);
    void addPictureListener(eng::Node* picture);
    // Paints the outline's shape flat brown over it (removed when it becomes the picture).
    void addOutlineFill(eng::Node* outline);
    // The element (one of `pieces`) has snapped into its place.
    bool isSnapped(const eng::Node* element) const;
    // A pin from a new static anchor at `at` to `body` that keeps the body
    // under the finger (see kDragErrorBias).
    eng::Node* holdAt(eng::PhysicsBody* body, const eng::Vec2& at, float maxForce);

    // The anchor that holds the living picture while a finger drags it.
    eng::Node* _pictureHold = nullptr;
};
