#include "game/flygame/ForestGameLayer.h"

#include <stdlib.h>

#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"

using namespace eng;

namespace {

float uniform(float a, float b) {
    return a + static_cast<float>(lrand48() * (1.0 / 2147483648.0)) * (b - a);
}
bool coin() {
    return lrand48() % 2 == 1;
}

const char* const kTreeImages[] = {"flygame/s4/pic/g4_niao.png", "flygame/s4/pic/g4_shudong.png",
                                   "flygame/s4/pic/g4_chongzi.png"};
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
    Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const Vec2 centre = origin + Vec2(visible.width / 2, visible.height / 2);

    if (Sprite* fixed = Sprite::create("flygame/s4/pic/g4_bg.png")) {
        fixed->setPosition(centre);
        addChild(fixed, 0);
    }
    FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_yuanshu.png", 40, Vec2(centre.x, origin.y + 588), 1,
                                100, 101);

    auto trees = FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_shu.png", 25,
                                             Vec2(centre.x, origin.y + 581), 1, 102, 103);
    for (FlyGameMovingBG* strip : {trees.first, trees.second}) {
        if (!strip) continue;
        for (std::size_t i = 0; i < treePoints.size(); ++i) {
            Sprite* sprite = Sprite::create(kTreeImages[i]);
            if (!sprite) continue;
            sprite->setPosition(treePoints[i]);
            strip->addChild(sprite, 1, kFirstTreeTag + static_cast<int>(i));
        }
    }
    if (trees.first && trees.second) {
        Node* b = trees.second;
        trees.first->setCycleCallback([b](Node* a) { MoveNode::copyLayout(b, a, false, false); });
        trees.second->setCycleCallback([](Node* self) {
            for (int tag = kFirstTreeTag; tag < kFirstTreeTag + 3; ++tag) {
                if (Node* child = self->getChildByTag(tag)) child->setVisible(coin());
            }
        });
    }

    for (Vec2& point : roadPoints) {
        const float x = uniform(-300, 300);
        const float y = uniform(47, 190);
        point += Vec2(x, y);
    }
    auto road = FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_lu.png", 15,
                                            Vec2(centre.x, origin.y + 147), 2, 104, 105);
    for (FlyGameMovingBG* strip : {road.first, road.second}) {
        if (!strip) continue;
        for (const Vec2& point : roadPoints) {
            if (Sprite* dropping = Sprite::create("flygame/s4/pic/g4_dabian.png")) {
                dropping->setPosition(point);
                strip->addChild(dropping, 1);
            }
        }
    }

    FlyGameMovingBG::createPair(this, "flygame/s4/pic/g4_cao.png", 5, Vec2(centre.x, origin.y + 74), 8, 106,
                                107);
}

void ForestGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void ForestGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
