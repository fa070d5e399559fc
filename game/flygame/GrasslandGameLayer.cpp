#include "game/flygame/GrasslandGameLayer.h"

#include <stdlib.h>

#include "engine/core/Director.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/Scale9Sprite.h"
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

const char* const kAnimalImages[] = {"flygame/s3/pic/g3_daxiang.png", "flygame/s3/pic/g3_banma.png",
                                     "flygame/s3/pic/g3_baozi.png"};

// Every decoration of the grassland sways, each with its own action.
void sway(Node* node) {
    node->runAction(
        RepeatForever::create(Sequence::create(RotateBy::create(2, -20), RotateBy::create(2, 20))));
}

// A pair of containers that each hold one picture at their origin.
void groundPair(Node* parent, float cycle, const Vec2& pos, int z, int tagA, Node* (*make)()) {
    auto pair = MoveNode::createPair(parent, cycle, pos, z, tagA, tagA + 1);
    for (MoveNode* strip : {pair.first, pair.second}) {
        if (!strip) continue;
        if (Node* picture = make()) strip->addChild(picture, 1);
    }
}

}  // namespace

GrasslandGameLayer::GrasslandGameLayer()
    : monkeyPoints{Vec2(-715, 357), Vec2(-206, 357), Vec2(303, 357), Vec2(812, 357)},
      animalPoints{Vec2(-737, -410), Vec2(-90, -356), Vec2(478, -397)} {}

const std::vector<int>& GrasslandGameLayer::speedTags() {
    static const std::vector<int> tags = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
    return tags;
}

void GrasslandGameLayer::setBg() {
    FlyGameLayer::setBg();
    Director* director = Director::getInstance();
    const Vec2 origin = director->getVisibleOrigin();
    const Size visible = director->getVisibleSize();
    const Vec2 centre = origin + Vec2(visible.width / 2, visible.height / 2);

    auto sky = FlyGameMovingBG::createPair(this, "flygame/s3/pic/g3_tiankong.png", 30,
                                           origin + Vec2(0, visible.height), 0, 100, 101);
    for (FlyGameMovingBG* strip : {sky.first, sky.second}) {
        if (!strip) continue;
        strip->setAnchorPoint(Vec2(0, 1));
    }

    auto monkeys = MoveNode::createPair(this, 20, centre, 1, 102, 103);
    for (MoveNode* strip : {monkeys.first, monkeys.second}) {
        if (!strip) continue;
        for (const Vec2& point : monkeyPoints) {
            Sprite* monkey = Sprite::create("flygame/s3/pic/g3_monkey.png");
            if (!monkey) continue;
            monkey->setPosition(point);
            strip->addChild(monkey, 1);
            sway(monkey);
        }
    }
    if (monkeys.first && monkeys.second) {
        Node* b = monkeys.second;
        monkeys.first->setCycleCallback([b](Node* a) { MoveNode::copyLayout(b, a, true, false); });
    }

    groundPair(this, 15, Vec2(centre.x, origin.y + 893), 2, 106,
               [] { return static_cast<Node*>(Sprite::create("flygame/s3/pic/g3_cao_2.png")); });
    groundPair(this, 10, Vec2(centre.x, origin.y + 413), 2, 108, [] {
        Scale9Sprite* meadow = Scale9Sprite::create("flygame/s3/pic/g3_caodi.png");
        if (meadow) meadow->setPreferredSize(Size(1920, 826));
        return static_cast<Node*>(meadow);
    });

    auto animals = MoveNode::createPair(this, 6, centre, 7, 104, 105);
    for (MoveNode* strip : {animals.first, animals.second}) {
        if (!strip) continue;
        for (std::size_t i = 0; i < animalPoints.size(); ++i) {
            Sprite* animal = Sprite::create(kAnimalImages[i]);
            if (!animal) continue;
            animal->setPosition(animalPoints[i]);
            animal->setVisible(coin());
            strip->addChild(animal, 1);
            sway(animal);
        }
    }
    if (animals.first && animals.second) {
        Node* b = animals.second;
        animals.first->setCycleCallback([b](Node* a) { MoveNode::copyLayout(b, a, true, false); });
        const std::vector<Vec2> points = animalPoints;
        animals.second->setCycleCallback([points](Node* self) {
            const auto& children = self->getChildren();
            for (std::size_t i = 0; i < children.size() && i < points.size(); ++i) {
                const float x = uniform(-100, 100);
                const float y = uniform(-30, 30);
                children[i]->setPosition(points[i] + Vec2(x, y));
                children[i]->setVisible(coin());
            }
        });
    }

    groundPair(this, 6, Vec2(centre.x, origin.y + 106), 8, 110,
               [] { return static_cast<Node*>(Sprite::create("flygame/s3/pic/g3_cao_1.png")); });
}

void GrasslandGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void GrasslandGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
