/*
 * Lays out a beach from two strip pairs, a slow sea behind and a faster sand strip in front, each
 * with pictures scattered around fixed base points. Both copies start with the same layout. After
 * that the second copy is reshuffled at the end of each pass and the first takes over what the
 * second showed. Speed changes and boosts reach all four strips through the shared tag list.
 */
#include "game/flygame/SandBeachGameLayer.h"

#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"
#include "game/flygame/SceneryBuilder.h"

using namespace eng;

using Scenery = SceneryBuilder;

namespace {

const char* const kSeaImages[] = {"flygame/s2/pic/g2_pangxie.png", "flygame/s2/pic/g2_beike2.png",
                                  "flygame/s2/pic/g2_chanzi.png"};
const char* const kBeachImages[] = {"flygame/s2/pic/g2_haixing.png", "flygame/s2/pic/g2_beike.png",
                                    "flygame/s2/pic/g2_chengbao.png", "flygame/s2/pic/g2_shitou.png"};

// One layout drawn at set-up, shared by both copies: base + (+-300, +-yRange), all visible.
void decorate(FlyGameMovingBG* a, FlyGameMovingBG* b, const std::vector<Vec2>& points,
              const char* const* images, float yRange) {
    // The image array needs at least as many entries as there are points, since both are read with
    // the same index.
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float x = Scenery::uniform(-300, 300);
        const float y = Scenery::uniform(-yRange, yRange);
        // The offset is drawn once, outside this loop, so both copies match and the first wrap
        // shows no change.
        for (FlyGameMovingBG* strip : {a, b}) {
            if (strip) Scenery::place(strip, images[i], points[i] + Vec2(x, y), 1);
        }
    }
    // The points are captured by value because the callback goes on running long after this
    // function returns. Scale is not copied, as nothing here changes it.
    Scenery::linkCopies(std::make_pair(a, b), true, false, [points](Node* self) {
        const auto& children = self->getChildren();
        for (std::size_t i = 0; i < children.size() && i < points.size(); ++i) {
            const float x = Scenery::uniform(-300, 300);
            const float y = Scenery::uniform(-60, 60);
            children[i]->setPosition(points[i] + Vec2(x, y));
            // Each picture has an even chance of being shown on the next pass.
            children[i]->setVisible(Scenery::coin());
        }
    });
}

}  // namespace

SandBeachGameLayer::SandBeachGameLayer()
    : seaPoints{Vec2(336, 770), Vec2(916, 770), Vec2(1511, 770)},
      beachPoints{Vec2(400, 94), Vec2(885, 608), Vec2(1297, 569), Vec2(1604, 196)} {}

const std::vector<int>& SandBeachGameLayer::speedTags() {
    static const std::vector<int> tags = {100, 101, 102, 103};
    return tags;
}

void SandBeachGameLayer::setBg() {
    FlyGameLayer::setBg();
    const Scenery screen;

    auto sea = FlyGameMovingBG::createPair(this, "flygame/s2/pic/g2_bg1.png", 20, screen.centre, 0, 100, 101);
    decorate(sea.first, sea.second, seaPoints, kSeaImages, 60);
    auto beach =
        FlyGameMovingBG::createPair(this, "flygame/s2/pic/g2_bg2.png", 5, screen.atHeight(366), 2, 102, 103);
    decorate(beach.first, beach.second, beachPoints, kBeachImages, 100);
}

void SandBeachGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void SandBeachGameLayer::addSpeed() {
    // The 6 stretches the boost's four waits, which add up to 1.0 times this value, so it lasts
    // about 6 seconds.
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
