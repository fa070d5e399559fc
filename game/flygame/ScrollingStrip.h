#pragma once

#include <functional>
#include <utility>

#include "engine/base/Geometry.h"
#include "engine/core/Node.h"

// The scrolling loop shared by the container strip (MoveNode) and the image
// strip (FlyGameMovingBG): move by `offset` in `cycle time` seconds, jump back,
// repeat for ever under a Speed so the pace can change on the fly or be
// boosted for a moment; a callback at the end of every pass. Base is the node
// kind the strip is; LoopTag tags the looping action.
template <class Base, int LoopTag>
class ScrollingStrip : public Base {
public:
    using CycleCallback = std::function<void(eng::Node*)>;
    static constexpr int kLoopTag = LoopTag;
    // The boost sequence; a new boost replaces a running one.
    static constexpr int kBoostTag = 2;

    virtual float getSpeed() const { return cycleTime; }
    virtual void setSpeed(float seconds) { cycleTime = seconds; }
    virtual eng::Vec2 getOffset() const { return offset; }
    virtual void setOffset(const eng::Vec2& value) { offset = value; }
    virtual void addSpeed(float x);

    void moveEnd(eng::Node* node);
    void changeSpeed(float v);
    void addSpeedhander(eng::Node* node, int k);
    void setCycleCallback(CycleCallback callback) { cycleCallback = std::move(callback); }
    // The loop's current speed factor (1 when it is not running).
    float currentSpeed() const;

    float cycleTime = 0.0f;
    eng::Vec2 offset;
    CycleCallback cycleCallback;
    bool boosting = false;

protected:
    ScrollingStrip() = default;
    // (Re)starts the loop from the current cycle time and offset.
    void runLoop();
    // Places a pair built with a one-visible-width offset: a at pos, b one
    // width to its left; either may be null.
    static void placePair(eng::Node* parent, eng::Node* a, eng::Node* b, const eng::Vec2& pos, float width,
                          int z, int tagA, int tagB);
    static float visibleWidth();
};
