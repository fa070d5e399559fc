/*
 * Builds the forest from one fixed background and four pairs of scrolling strips. Pairs added
 * later have shorter cycles, from 40 down to 5, so nearer scenery passes faster. Speed changes
 * reach the strips through the tags 100 to 107, so a new strip follows the vehicle only if its tag
 * is listed.
 */
#include "game/flygame/ForestGameLayer.h"

#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"
#include "game/flygame/SceneryBuilder.h"

using namespace eng;

using Scenery = SceneryBuilder;

namespace {

const char* const kTreeImages[] = {"flygame/s4/pic/g4_niao.png", "flygame/s4/pic/g4_shudong.png",
                                   "flygame/s4/pic/g4_chongzi.png"};
// Decorations use 108 to 110, just past the strip tags; they move with their parent strip and need
// no speed of their own.
constexpr int kFirstTreeTag = 108;

}  // namespace

ForestGameLayer::ForestGameLayer()
    : treePoints{Vec2(829, 532), Vec2(1196, 467), Vec2(1214, 399)}, roadPoints{Vec2(471, 0), Vec2(1584, 0)} {}

const std::vector<int>& ForestGameLayer::speedTags() {
    static const std::vector<int> tags = {100, 101, 102, 103, 104, 105, 106, 107};
    return tags;
}

void ForestGameLayer::setBg() {
    FlyGameLayer::setBg();
    const Scenery screen;

    Scenery::place(this, "flygame/s4/pic/g4_bg.png", screen.centre, 0);
    FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_yuanshu.png", 40, screen.atHeight(588), 1, 100, 101);

    auto trees =
        FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_shu.png", 25, screen.atHeight(581), 1, 102, 103);
    Scenery::eachCopy(trees, [this](FlyGameMovingBG* strip) {
        // treePoints also indexes kTreeImages, so it must not hold more than three points.
        for (std::size_t i = 0; i < treePoints.size(); ++i) {
            Scenery::place(strip, kTreeImages[i], treePoints[i], 1, kFirstTreeTag + static_cast<int>(i));
        }
    });
    Scenery::linkCopies(trees, false, false, [](Node* self) {
        for (int tag = kFirstTreeTag; tag < kFirstTreeTag + 3; ++tag) {
            if (Node* child = self->getChildByTag(tag)) child->setVisible(Scenery::coin());
        }
    });

    // Shifted before either copy is filled, so both show the same layout. The first point, (471,
    // 0), ends with x from 171 to 771 and y from 47 to 190.
    for (Vec2& point : roadPoints) {
        const float x = Scenery::uniform(-300, 300);
        const float y = Scenery::uniform(47, 190);
        point += Vec2(x, y);
    }
    auto road =
        FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_lu.png", 15, screen.atHeight(147), 2, 104, 105);
    Scenery::eachCopy(road, [this](FlyGameMovingBG* strip) {
        for (const Vec2& point : roadPoints) Scenery::place(strip, "flygame/s4/pic/g4_dabian.png", point, 1);
    });
    Scenery::keepPairInPeriod(road);

    FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_cao.png", 5, screen.atHeight(74), 8, 106, 107);
}

void ForestGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void ForestGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
