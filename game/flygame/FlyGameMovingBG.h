#pragma once

#include <functional>
#include <string>
#include <utility>

#include "engine/render/Sprite.h"

// A background image that scrolls by `offset` in `cycle time` seconds,
// jumps back and repeats for ever; same pace control, boost and cycle
// callback as MoveNode.
class FlyGameMovingBG : public eng::Sprite {
public:
    using CycleCallback = std::function<void(eng::Node*)>;
    static constexpr int kLoopTag = 1;
    static constexpr int kBoostTag = 2;

    static FlyGameMovingBG* create();
    // Null (logged) when the image is missing.
    static FlyGameMovingBG* create(const std::string& file, float cycleTime, const eng::Vec2& offset);
    bool init() override;
    // A strip pair on parent: copy A at pos, copy B one visible width to its
    // left, both scrolling right by the visible width per pass. Built
    // together so they stay in step. Either is null when the image is missing.
    static std::pair<FlyGameMovingBG*, FlyGameMovingBG*> createPair(eng::Node* parent,
                                                                    const std::string& file, float cycleTime,
                                                                    const eng::Vec2& pos, int z, int tagA,
                                                                    int tagB);

    virtual float getSpeed() const { return cycleTime; }
    virtual void setSpeed(float seconds) { cycleTime = seconds; }
    virtual eng::Vec2 getOffset() const { return offset; }
    virtual void setOffset(const eng::Vec2& value) { offset = value; }
    virtual void addSpeed(float x);

    void startMoving();
    void moveEnd(eng::Node* node);
    void changeSpeed(float v);
    void addSpeedhander(eng::Node* node, int k);
    void setCycleCallback(CycleCallback callback) { cycleCallback = std::move(callback); }
    float currentSpeed() const;

    float cycleTime = 0.0f;
    eng::Vec2 offset;
    CycleCallback cycleCallback;
    bool boosting = false;

protected:
    FlyGameMovingBG() = default;
};
