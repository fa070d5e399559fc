#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Node.h"

// An empty container that scrolls by `offset` in `cycle time` seconds,
// jumps back and repeats for ever, carrying whatever children it holds.
// The loop's pace can be changed on the fly or boosted for a moment; a
// callback at the end of every pass lets the scenery rearrange the copy.
class MoveNode : public eng::Node {
public:
    using CycleCallback = std::function<void(eng::Node*)>;
    static constexpr int kLoopTag = 0;
    // The boost sequence; a new boost replaces a running one.
    static constexpr int kBoostTag = 2;

    static MoveNode* create(float cycleTime, const eng::Vec2& offset);
    bool init() override;
    // A container strip pair on parent (see FlyGameMovingBG::createPair).
    static std::pair<MoveNode*, MoveNode*> createPair(eng::Node* parent, float cycleTime,
                                                      const eng::Vec2& pos, int z, int tagA, int tagB);

    virtual float getSpeed() const { return cycleTime; }
    virtual void setSpeed(float seconds) { cycleTime = seconds; }
    virtual eng::Vec2 getOffset() const { return offset; }
    virtual void setOffset(const eng::Vec2& value) { offset = value; }
    virtual void addSpeed(float x);

    void startMove();
    void moveEnd(eng::Node* node);
    void changeSpeed(float v);
    void addSpeedhander(eng::Node* node, int k);
    void setCycleCallback(CycleCallback callback) { cycleCallback = std::move(callback); }
    // The loop's current speed factor (1 when it is not running).
    float currentSpeed() const;

    // Scenery helpers for either kind of strip (MoveNode or FlyGameMovingBG);
    // anything else is ignored.
    static void changeSpeedOf(eng::Node* strip, float v);
    static void addSpeedOf(eng::Node* strip, float x);

    // The copy rule of a pair: child i of `to` takes the visibility (and,
    // when asked, the position and scale) of child i of `from`.
    static void copyLayout(eng::Node* from, eng::Node* to, bool withPosition, bool withScale);
    // Runs on every tagged strip of parent.
    static void changeSpeedOfTags(eng::Node* parent, const std::vector<int>& tags, float v);
    static void addSpeedOfTags(eng::Node* parent, const std::vector<int>& tags, float x);

    float cycleTime = 0.0f;
    eng::Vec2 offset;
    CycleCallback cycleCallback;
    bool boosting = false;

protected:
    MoveNode() = default;
};
