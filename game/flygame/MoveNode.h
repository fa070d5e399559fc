#pragma once

#include <utility>
#include <vector>

#include "engine/core/Node.h"
#include "game/flygame/ScrollingStrip.h"

// An empty container that scrolls by `offset` in `cycle time` seconds,
// jumps back and repeats for ever, carrying whatever children it holds.
// The loop's pace can be changed on the fly or boosted for a moment; a
// callback at the end of every pass lets the scenery rearrange the copy.
// Loop tag 0, boost tag 2.
class MoveNode : public ScrollingStrip<eng::Node, 0> {
public:
    static MoveNode* create(float cycleTime, const eng::Vec2& offset);
    bool init() override;
    // A container strip pair on parent (see FlyGameMovingBG::createPair).
    static std::pair<MoveNode*, MoveNode*> createPair(eng::Node* parent, float cycleTime,
                                                      const eng::Vec2& pos, int z, int tagA, int tagB);

    void startMove() { runLoop(); }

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

protected:
    MoveNode() = default;
};
