#include "game/flygame/SkyGameLayer.h"

#include <stdlib.h>

#include "engine/core/Director.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"

using namespace eng;

namespace {

float unit() {
    return static_cast<float>(lrand48() * (1.0 / 2147483648.0));
}
float uniform(float a, float b) {
    return a + unit() * (b - a);
}
bool coin() {
    return lrand48() % 2 == 1;
}

struct Decoration {
    const char* image;
    Vec2 at;
    int tag;
};

// Decorations on both copies; B shows each by a coin per pass, A copies B's visibility.
void decorate(std::pair<FlyGameMovingBG*, FlyGameMovingBG*> pair, const std::vector<Decoration>& items) {
    for (FlyGameMovingBG* strip : {pair.first, pair.second}) {
        if (!strip) continue;
        for (const Decoration& item : items) {
            if (Sprite* sprite = Sprite::create(item.image)) {
                sprite->setPosition(item.at);
                strip->addChild(sprite, 1, item.tag);
            }
        }
    }
    if (!pair.first || !pair.second) return;
    Node* b = pair.second;
    pair.first->setCycleCallback([b](Node* a) { MoveNode::copyLayout(b, a, false, false); });
    std::vector<int> tags;
    for (const Decoration& item : items) tags.push_back(item.tag);
    pair.second->setCycleCallback([tags](Node* self) {
        for (int tag : tags) {
            if (Node* child = self->getChildByTag(tag)) child->setVisible(coin());
        }
    });
}

}  // namespace

SkyGameLayer::SkyGameLayer()
    : rainbowPoints{Vec2(404, 218)},
      hillPoints{Vec2(365, 249), Vec2(1045, 227)},
      cloudPoints{Vec2(-875, 223), Vec2(-477, 25), Vec2(-50, 142), Vec2(433, 17), Vec2(787, 177)} {}

const std::vector<int>& SkyGameLayer::speedTags() {
    static const std::vector<int> tags = {102, 103, 104, 105, 106, 107, 111, 112};
    return tags;
}

void SkyGameLayer::setBg() {
    FlyGameLayer::setBg();
    Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const Vec2 centre = origin + Vec2(visible.width / 2, visible.height / 2);

    if (Scale9Sprite* fixed = Scale9Sprite::create("flygame/s5/pic/g5_bg.png")) {
        fixed->setPreferredSize(visible);
        fixed->setPosition(centre);
        addChild(fixed, 0);
    }
    decorate(FlyGameMovingBG::createPair(this, "flygame/s5/pic/g5_shan1.png", 40,
                                         Vec2(centre.x, origin.y + 215), 1, 102, 103),
             {{"flygame/s5/pic/g5_caihong.png", rainbowPoints[0], 108}});
    decorate(FlyGameMovingBG::createPair(this, "flygame/s5/pic/g5_shan2.png", 25,
                                         Vec2(centre.x, origin.y + 117), 1, 104, 105),
             {{"flygame/s5/pic/g5_shu.png", hillPoints[0], 109},
              {"flygame/s5/pic/g5_si.png", hillPoints[1], 110}});
    FlyGameMovingBG::createPair(this, "flygame/s5/pic/g5_hengyun.png", 5, Vec2(centre.x, origin.y + 52), 2,
                                106, 107);

    cloudScales.clear();
    for (Vec2& point : cloudPoints) {
        cloudScales.push_back(1 + 1.5f * unit());
        const float x = uniform(-300, 300);
        const float y = uniform(-300, 300);
        point += Vec2(x, y);
    }
    auto clouds = MoveNode::createPair(this, 60, centre, 2, 111, 112);
    for (MoveNode* strip : {clouds.first, clouds.second}) {
        if (!strip) continue;
        for (std::size_t i = 0; i < cloudPoints.size(); ++i) {
            if (Sprite* cloud = Sprite::create("flygame/s5/pic/g5_yun1.png")) {
                cloud->setPosition(cloudPoints[i]);
                cloud->setScale(cloudScales[i]);
                strip->addChild(cloud, 0, static_cast<int>(i));
            }
        }
    }
}

void SkyGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void SkyGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
