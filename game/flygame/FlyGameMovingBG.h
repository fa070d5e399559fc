#pragma once

#include <string>
#include <utility>

#include "engine/render/Sprite.h"
#include "game/flygame/ScrollingStrip.h"

// A background image that scrolls by `offset` in `cycle time` seconds,
// jumps back and repeats for ever; same pace control, boost and cycle
// callback as MoveNode. Loop tag 1, boost tag 2.
class FlyGameMovingBG : public ScrollingStrip<eng::Sprite, 1> {
public:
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

    void startMoving() { runLoop(); }

protected:
    FlyGameMovingBG() = default;
};
