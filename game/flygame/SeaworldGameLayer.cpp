/*
 * Builds an undersea landscape in depth: a scaled far background, three hill strips and a near
 * container, with pass times falling from 40 to 7 seconds so that closer things move faster. Each
 * copy of a hill or container gets its own small random offsets at set-up. From the first wrap on,
 * the second copy draws a new layout per pass and the first copies it. Speed changes and boosts go
 * to all ten strips by tag.
 */
#include "game/flygame/SeaworldGameLayer.h"

#include <string>

#include "engine/core/IntervalActions.h"
#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"
#include "game/flygame/SceneryBuilder.h"

using namespace eng;

using Scenery = SceneryBuilder;

namespace {

const char* const kSet1Images[] = {"flygame/s1/pic/g1_shanhu2.png", "flygame/s1/pic/g1_shanhu2.png"};
const char* const kSet2Images[] = {"flygame/s1/pic/g1_shanhu1.png", "flygame/s1/pic/g1_shuicao2.png"};
const char* const kSet3Images[] = {"flygame/s1/pic/g1_shitou.png"};
const char* const kSet4Images[] = {
    "flygame/s1/pic/g1_xiaoshan.png", "flygame/s1/pic/g1_xia.png",
    "flygame/s1/pic/g1_xiaoyu.png",   "flygame/s1/pic/g1_xiaoshan_covers.png",
    "flygame/s1/pic/g1_shuicao1.png", "flygame/s1/pic/g1_xiaoyu_qipao.png",
    "flygame/s1/pic/g1_qipao.png",
};
// Positions in kSet4Images, used also as child tags on the near strip. Reordering the images means
// changing these, the base points and the tags tested in the reshuffle.
constexpr int kFishIndex = 2;
constexpr int kResizedIndex = 4;

// Ranges of a hill set's shuffle: x offset +-200, y offset +-yRange, scale [scaleLo, scaleHi).
struct HillShuffle {
    float yRange;
    float scaleLo;
    float scaleHi;
};

// One sprite per base point, each copy at base + (+-200, 0), visible, scale 1.
void decorateHill(Node* strip, const std::vector<Vec2>& points, const char* const* images) {
    // createPair may leave a copy null, and the other copy is still decorated.
    if (!strip) return;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Sprite* sprite = Sprite::create(images[i]);
        if (!sprite) continue;
        // Just x varies at set-up. Height, scale and visibility start to vary with the first
        // reshuffle.
        sprite->setPosition(points[i] + Vec2(Scenery::uniform(-200, 200), 0));
        strip->addChild(sprite, 1);
    }
}

void shuffleHill(Node* strip, const std::vector<Vec2>& points, const HillShuffle& range) {
    const auto& children = strip->getChildren();
    // Child i belongs to point i, which holds because decorateHill adds the sprites in point
    // order. The double bound guards against lists of different length.
    for (std::size_t i = 0; i < children.size() && i < points.size(); ++i) {
        const float x = Scenery::uniform(-200, 200);
        const float y = Scenery::uniform(-range.yRange, range.yRange);
        children[i]->setPosition(points[i] + Vec2(x, y));
        children[i]->setVisible(Scenery::coin());
        // The first two hill sets grow their pictures to between 1 and 2 times, while the third
        // shrinks its stone to between 0.5 and 1.
        children[i]->setScale(Scenery::uniform(range.scaleLo, range.scaleHi));
    }
}

}  // namespace

SeaworldGameLayer::SeaworldGameLayer()
    : set1Points{Vec2(1559, 136), Vec2(519, 133)},
      set2Points{Vec2(511, 81), Vec2(961, 98)},
      set3Points{Vec2(844, 38)},
      set4Points{Vec2(-160, -468), Vec2(425, -474),  Vec2(-527, -429), Vec2(-82, -468),
                 Vec2(707, -498),  Vec2(-423, -334), Vec2(453, -433)} {}

const std::vector<int>& SeaworldGameLayer::speedTags() {
    static const std::vector<int> tags = {100, 101, 104, 105, 106, 107, 108, 109, 110, 111};
    return tags;
}

void SeaworldGameLayer::setBg() {
    FlyGameLayer::setBg();
    const Scenery screen;

    auto far = FlyGameMovingBG::createPair(this, "flygame/s1/pic/g1_bg.png", 40, screen.centre, 0, 100, 101);
    // The far pair has no decorations, so it is scaled and left without a pass callback.
    if (far.first) far.first->setScale(1.5f);
    if (far.second) far.second->setScale(1.5f);

    struct Hill {
        const char* image;
        float cycle;
        float y;
        int z;
        int tagA;
        // Points into the layer's own vectors, which is fine during set-up but not for a callback
        // that must hold its own copy.
        const std::vector<Vec2>* points;
        const char* const* images;
        HillShuffle shuffle;
    };
    // Rows run from far to near: the pass time drops while the z order rises. Each row takes two
    // tags, so the next row's first tag is 2 higher.
    const Hill hills[] = {
        {"flygame/s1/pic/g1_xiaoshan2.png", 30, 257, 1, 104, &set1Points, kSet1Images, {60, 1, 2}},
        {"flygame/s1/pic/g1_shanqiu.png", 20, 90, 3, 106, &set2Points, kSet2Images, {60, 1, 2}},
        {"flygame/s1/pic/g1_shanqiu2.png", 10, 27, 4, 108, &set3Points, kSet3Images, {30, 0.5f, 1}},
    };
    for (const Hill& hill : hills) {
        auto pair = FlyGameMovingBG::createPair(this, hill.image, hill.cycle, screen.atHeight(hill.y), hill.z,
                                                hill.tagA, hill.tagA + 1);
        decorateHill(pair.first, *hill.points, hill.images);
        decorateHill(pair.second, *hill.points, hill.images);
        // Copies for the callback, because the hills table is a local that ends with setBg.
        const std::vector<Vec2> points = *hill.points;
        const HillShuffle range = hill.shuffle;
        // Position and scale are both copied, since the reshuffle changes both and the first copy
        // would otherwise jump at the wrap.
        Scenery::linkCopies(pair, true, true,
                            [points, range](Node* self) { shuffleHill(self, points, range); });
    }

    // The container sits at the screen's centre, so its points are offsets from there: (-160,
    // -468) is 160 left of and 468 below the centre.
    auto near = MoveNode::createPair(this, 7, screen.centre, 9, 110, 111);
    for (MoveNode* strip : {near.first, near.second}) {
        if (!strip) continue;
        for (std::size_t i = 0; i < set4Points.size(); ++i) {
            Sprite* sprite = Sprite::create(kSet4Images[i]);
            if (!sprite) continue;
            sprite->setPosition(set4Points[i] + Vec2(Scenery::uniform(-10, 10), 0));
            const int index = static_cast<int>(i);
            // The index serves as both z order and tag, so later images are drawn over earlier
            // ones and the reshuffle can find each base point.
            strip->addChild(sprite, index, index);
            if (index == kFishIndex) {
                // The two moves cancel out, so the fish swims 10 to the right and back in 2
                // seconds without drifting.
                sprite->runAction(RepeatForever::create(
                    Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(-10, 0)))));
            }
        }
    }
    const std::vector<Vec2> points = set4Points;
    Scenery::linkCopies(near, true, true, [points](Node* self) {
        for (Node* child : self->getChildren()) {
            const int tag = child->getTag();
            // The tag picks the base point here, not the child's place in the list, so a picture
            // that failed to load does not shift the others onto wrong points.
            if (tag < 0 || tag >= static_cast<int>(points.size())) continue;
            const float x = Scenery::uniform(-10, 10);
            // Height varies by no more than -1 to 2, which keeps these pictures close to their
            // base line.
            const float y = Scenery::uniform(-1, 2);
            child->setPosition(points[static_cast<std::size_t>(tag)] + Vec2(x, y));
            // Tags 0 and 3 stay visible on each pass, and the other pictures come and go by a coin
            // toss.
            if (tag != 0 && tag != 3) child->setVisible(Scenery::coin());
            if (tag == kResizedIndex) child->setScale(Scenery::uniform(1, 1.4f));
        }
    });
}

void SeaworldGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void SeaworldGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
