/*
 * Builds the grassland from six scrolling pairs: the sky is an image strip, the others are
 * containers holding pictures. Monkeys and animals sway inside their containers while these
 * scroll. The pairs use tags 100 to 111, and speed changes go through that list, so each strip
 * must have its tag there.
 */
#include "game/flygame/GrasslandGameLayer.h"

#include "engine/core/IntervalActions.h"
#include "engine/render/Scale9Sprite.h"
#include "engine/render/Sprite.h"
#include "game/flygame/FlyGameMovingBG.h"
#include "game/flygame/MoveNode.h"
#include "game/flygame/SceneryBuilder.h"

using namespace eng;

using Scenery = SceneryBuilder;

namespace {

const char* const kAnimalImages[] = {"flygame/s3/pic/g3_daxiang.png", "flygame/s3/pic/g3_banma.png",
                                     "flygame/s3/pic/g3_baozi.png"};

// Every decoration of the grassland sways, each with its own action.
void sway(Node* node) {
    // Turns 20 degrees in two seconds and back in the next two, so the node returns to its
    // starting angle and does not drift.
    node->runAction(
        RepeatForever::create(Sequence::create(RotateBy::create(2, -20), RotateBy::create(2, 20))));
}

// A pair of containers that each hold one picture at their origin.
void groundPair(Node* parent, float cycle, const Vec2& pos, int z, int tagA, Node* (*make)()) {
    // Takes tagA and the tag after it, so callers pass numbers two apart: 106, 108, 110. The
    // picture is made once per strip because a node can have only one parent; if that fails, the
    // strip stays empty.
    auto pair = MoveNode::createPair(parent, cycle, pos, z, tagA, tagA + 1);
    for (MoveNode* strip : {pair.first, pair.second}) {
        if (!strip) continue;
        if (Node* picture = make()) strip->addChild(picture, 1);
    }
}

}  // namespace

// Offsets from the screen centre, where both containers are placed. The monkeys are evenly spaced,
// 509 apart.
GrasslandGameLayer::GrasslandGameLayer()
    : monkeyPoints{Vec2(-715, 357), Vec2(-206, 357), Vec2(303, 357), Vec2(812, 357)},
      animalPoints{Vec2(-737, -410), Vec2(-90, -356), Vec2(478, -397)} {}

const std::vector<int>& GrasslandGameLayer::speedTags() {
    static const std::vector<int> tags = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
    return tags;
}

void GrasslandGameLayer::setBg() {
    FlyGameLayer::setBg();
    const Scenery screen;

    auto sky = FlyGameMovingBG::createPair(this, "flygame/s3/pic/g3_tiankong.png", 30,
                                           screen.origin + Vec2(0, screen.visible.height), 0, 100, 101);
    for (FlyGameMovingBG* strip : {sky.first, sky.second}) {
        if (!strip) continue;
        // Anchors the image by its top left corner, matching a position at the top of the visible
        // area, so the sky hangs down from that edge.
        strip->setAnchorPoint(Vec2(0, 1));
    }

    auto monkeys = MoveNode::createPair(this, 20, screen.centre, 1, 102, 103);
    Scenery::eachCopy(monkeys, [this](MoveNode* strip) {
        for (const Vec2& point : monkeyPoints) {
            if (Sprite* monkey = Scenery::place(strip, "flygame/s3/pic/g3_monkey.png", point, 1))
                sway(monkey);
        }
    });
    Scenery::linkCopies(monkeys, true, false);

    // The cast makes the lambda return Node*, and it captures nothing; both are needed for it to
    // convert to groundPair's plain function pointer.
    groundPair(this, 15, screen.atHeight(893), 2, 106,
               [] { return static_cast<Node*>(Sprite::create("flygame/s3/pic/g3_cao_2.png")); });
    groundPair(this, 10, screen.atHeight(413), 2, 108, [] {
        Scale9Sprite* meadow = Scale9Sprite::create("flygame/s3/pic/g3_caodi.png");
        if (meadow) meadow->setPreferredSize(Size(1920, 826));
        return static_cast<Node*>(meadow);
    });

    auto animals = MoveNode::createPair(this, 6, screen.centre, 7, 104, 105);
    for (MoveNode* strip : {animals.first, animals.second}) {
        if (!strip) continue;
        // The index also selects from kAnimalImages, so animalPoints must not exceed three
        // entries.
        for (std::size_t i = 0; i < animalPoints.size(); ++i) {
            Sprite* animal = Sprite::create(kAnimalImages[i]);
            if (!animal) continue;
            animal->setPosition(animalPoints[i]);
            animal->setVisible(Scenery::coin());
            strip->addChild(animal, 1);
            sway(animal);
        }
    }
    // A copy captured by value, so the callback does not depend on the layer's member.
    const std::vector<Vec2> points = animalPoints;
    Scenery::linkCopies(animals, true, false, [points](Node* self) {
        const auto& children = self->getChildren();
        // Matches children to points by order of adding, so other children in these containers
        // would upset the pairing. Each shift starts from the original point and cannot build up:
        // the first animal's x stays between -837 and -637.
        for (std::size_t i = 0; i < children.size() && i < points.size(); ++i) {
            // Drawn in separate statements because the order in which function arguments are
            // evaluated is not fixed.
            const float x = Scenery::uniform(-100, 100);
            const float y = Scenery::uniform(-30, 30);
            children[i]->setPosition(points[i] + Vec2(x, y));
            children[i]->setVisible(Scenery::coin());
        }
    });

    groundPair(this, 6, screen.atHeight(106), 8, 110,
               [] { return static_cast<Node*>(Sprite::create("flygame/s3/pic/g3_cao_1.png")); });
}

void GrasslandGameLayer::changeSpeed(float speed) {
    MoveNode::changeSpeedOfTags(this, speedTags(), speed);
}

void GrasslandGameLayer::addSpeed() {
    MoveNode::addSpeedOfTags(this, speedTags(), 6);
}
