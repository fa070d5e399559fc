#include "game/flygame/MoveNode.h"

#include <algorithm>

#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Speed.h"
#include "game/flygame/FlyGameMovingBG.h"

using namespace eng;

MoveNode* MoveNode::create(float cycle, const Vec2& offset) {
    auto* node = new (std::nothrow) MoveNode();
    if (!node || !node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    node->setSpeed(cycle);
    node->setOffset(offset);
    node->startMove();
    return node;
}

bool MoveNode::init() {
    if (!Node::init()) return false;
    boosting = false;
    return true;
}

void MoveNode::startMove() {
    stopActionByTag(kLoopTag);
    auto* pass = Sequence::create(MoveBy::create(cycleTime, offset),
                                  CallFuncN::create([this](Node* node) { moveEnd(node); }),
                                  MoveBy::create(0.0f, -offset));
    auto* loop = Speed::create(RepeatForever::create(pass), 1.0f);
    loop->setTag(kLoopTag);
    runAction(loop);
}

void MoveNode::moveEnd(Node* node) {
    if (cycleCallback) cycleCallback(node);
}

void MoveNode::changeSpeed(float v) {
    if (boosting) return;
    if (auto* loop = dynamic_cast<Speed*>(getActionByTag(kLoopTag))) loop->setSpeed(v);
}

float MoveNode::currentSpeed() const {
    auto* loop = dynamic_cast<Speed*>(const_cast<MoveNode*>(this)->getActionByTag(kLoopTag));
    return loop ? loop->getSpeed() : 1.0f;
}

void MoveNode::addSpeed(float x) {
    boosting = true;
    stopActionByTag(kBoostTag);
    auto step = [this](int k) { return CallFunc::create([this, k] { addSpeedhander(this, k); }); };
    auto* boost =
        Sequence::create(step(5), DelayTime::create(0.8f * x), step(4), DelayTime::create(0.1f * x), step(3),
                         DelayTime::create(0.08f * x), step(2), DelayTime::create(0.02f * x), step(1));
    boost->setTag(kBoostTag);
    runAction(boost);
}

void MoveNode::addSpeedhander(Node* node, int k) {
    auto* loop = node ? dynamic_cast<Speed*>(node->getActionByTag(kLoopTag)) : nullptr;
    if (!loop) return;
    switch (k) {
        case 1:
            boosting = false;
            break;
        case 2:
            loop->setSpeed(2.0f);
            break;
        case 3:
            loop->setSpeed(3.0f);
            break;
        case 4:
            loop->setSpeed(4.0f);
            break;
        case 5:
            loop->setSpeed(10.0f);
            break;
        default:
            break;
    }
}

void MoveNode::changeSpeedOf(Node* strip, float v) {
    if (auto* node = dynamic_cast<MoveNode*>(strip)) {
        node->changeSpeed(v);
    } else if (auto* bg = dynamic_cast<FlyGameMovingBG*>(strip)) {
        bg->changeSpeed(v);
    }
}

void MoveNode::addSpeedOf(Node* strip, float x) {
    if (auto* node = dynamic_cast<MoveNode*>(strip)) {
        node->addSpeed(x);
    } else if (auto* bg = dynamic_cast<FlyGameMovingBG*>(strip)) {
        bg->addSpeed(x);
    }
}

std::pair<MoveNode*, MoveNode*> MoveNode::createPair(Node* parent, float cycle, const Vec2& pos, int z,
                                                     int tagA, int tagB) {
    const float width = Director::getInstance()->getVisibleSize().width;
    MoveNode* a = create(cycle, Vec2(width, 0));
    MoveNode* b = create(cycle, Vec2(width, 0));
    if (a) {
        a->setPosition(pos);
        parent->addChild(a, z, tagA);
    }
    if (b) {
        b->setPosition(pos - Vec2(width, 0));
        parent->addChild(b, z, tagB);
    }
    return {a, b};
}

void MoveNode::copyLayout(Node* from, Node* to, bool withPosition, bool withScale) {
    if (!from || !to) return;
    const auto& source = from->getChildren();
    const auto& target = to->getChildren();
    const std::size_t n = std::min(source.size(), target.size());
    for (std::size_t i = 0; i < n; ++i) {
        target[i]->setVisible(source[i]->isVisible());
        if (withPosition) target[i]->setPosition(source[i]->getPosition());
        if (withScale) target[i]->setScale(source[i]->getScaleX(), source[i]->getScaleY());
    }
}

void MoveNode::changeSpeedOfTags(Node* parent, const std::vector<int>& tags, float v) {
    for (int tag : tags) changeSpeedOf(parent->getChildByTag(tag), v);
}

void MoveNode::addSpeedOfTags(Node* parent, const std::vector<int>& tags, float x) {
    for (int tag : tags) addSpeedOf(parent->getChildByTag(tag), x);
}
