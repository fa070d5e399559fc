/*
 * Builds a sky from one background that stands still and four strip pairs moving at different
 * paces. Decorations on the two hill pairs keep their places and just appear or vanish from pass
 * to pass. Clouds are scattered once and then stay identical on both copies, so they need no pass
 * callback. Changes of pace and boosts reach the moving pairs through the tag list.
 */
#include "game/flygame/SkyGameLayer.h"

#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"
#include "game/flygame/SceneryBuilder.h"

using namespace eng;

using Scenery = SceneryBuilder;

namespace {

struct Decoration {
    // The image pointer is not owned. The entries here use string literals, which live for the
    // whole run.
    const char* image;
    Vec2 at;
    int tag;
};

// Decorations on both copies; B shows each by a coin per pass, A copies B's visibility.
void decorate(std::pair<FlyGameMovingBG*, FlyGameMovingBG*> pair, const std::vector<Decoration>& items) {
    // Both copies start with all their decorations showing. The coin tosses begin at the end of
    // the first pass.
    Scenery::eachCopy(pair, [&items](FlyGameMovingBG* strip) {
        for (const Decoration& item : items) Scenery::place(strip, item.image, item.at, 1, item.tag);
    });
    // Just the tags are kept for the callback, because the items list is a temporary that is gone
    // once set-up is over.
    std::vector<int> tags;
    for (const Decoration& item : items) tags.push_back(item.tag);
    // Position and scale are not copied, as the reshuffle touches visibility alone.
    Scenery::linkCopies(pair, false, false, [tags](Node* self) {
        for (int tag : tags) {
            // A decoration whose image was missing has no child under its tag and is passed over.
            if (Node* child = self->getChildByTag(tag)) child->setVisible(Scenery::coin());
        }
    });
}

}  // namespace

SkyGameLayer::SkyGameLayer()
    : rainbowPoints{Vec2(404, 218)},
      hillPoints{Vec2(365, 249), Vec2(1045, 227)},
      cloudPoints{Vec2(-875, 223), Vec2(-477, 25), Vec2(-50, 142), Vec2(433, 17), Vec2(787, 177)} {}

const std::vector<int>& SkyGameLayer::speedTags() {
    // Strip tags on the layer. Tags 108 to 110 belong to decorations, which move along with their
    // strip and must not be listed.
    static const std::vector<int> tags = {102, 103, 104, 105, 106, 107, 111, 112};
    return tags;
}

void SkyGameLayer::setBg() {
    FlyGameLayer::setBg();
    const Scenery screen;

    // Stretched to fill the visible screen. If the image cannot be loaded, the strips are still
    // built without it.
    if (Scale9Sprite* fixed = Scale9Sprite::create("flygame/s5/pic/g5_bg.png")) {
        fixed->setPreferredSize(screen.visible);
        fixed->setPosition(screen.centre);
        addChild(fixed, 0);
    }
    decorate(FlyGameMovingBG::createPair(this, "flygame/s5/pic/g5_shan1.png", 40, screen.atHeight(215), 1,
                                         102, 103),
             {{"flygame/s5/pic/g5_caihong.png", rainbowPoints[0], 108}});
    decorate(FlyGameMovingBG::createPair(this, "flygame/s5/pic/g5_shan2.png", 25, screen.atHeight(117), 1,
                                         104, 105),
             {{"flygame/s5/pic/g5_shu.png", hillPoints[0], 109},
              {"flygame/s5/pic/g5_si.png", hillPoints[1], 110}});
    // This pair carries no decorations, so there is nothing to link and the result is not kept.
    FlyGameMovingBG::createPair(this, "flygame/s5/pic/g5_hengyun.png", 5, screen.atHeight(52), 2, 106, 107);

    // Emptied first so that scale i keeps belonging to cloud i if the scenery is built again.
    cloudScales.clear();
    for (Vec2& point : cloudPoints) {
        // Scales run from 1 up to 2.5; a draw of 0.4 gives 1.6.
        cloudScales.push_back(1 + 1.5f * Scenery::unit());
        const float x = Scenery::uniform(-300, 300);
        const float y = Scenery::uniform(-300, 300);
        // The loop variable is a reference, so the stored point itself moves: (433, 17) with draws
        // 200 and -50 becomes (633, -33). A second setBg would shift it further.
        point += Vec2(x, y);
    }
    auto clouds = MoveNode::createPair(this, 60, screen.centre, 2, 111, 112);
    for (MoveNode* strip : {clouds.first, clouds.second}) {
        if (!strip) continue;
        for (std::size_t i = 0; i < cloudPoints.size(); ++i) {
            if (Sprite* cloud = Sprite::create("flygame/s5/pic/g5_yun1.png")) {
                // Both copies read the same stored points and scales, which is what makes the wrap
                // from one to the other unnoticeable.
                cloud->setPosition(cloudPoints[i]);
                cloud->setScale(cloudScales[i]);
                strip->addChild(cloud, 0, static_cast<int>(i));
            }
        }
    }
    // The clouds' random spread reached past the pass width: a cloud vanished at the wrap.
    Scenery::keepPairInPeriod(clouds);
}

void SkyGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void SkyGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
