/*
 * Builds scrolling containers and gives the scenery code one way to drive either kind of strip.
 * The tag-based helpers look up children of a parent and pass each to the matching single-strip
 * helper, which picks the strip's type at run time. The layout copy is what a pair's first copy
 * uses at the end of a pass to look like the second.
 */
#include "game/flygame/MoveNode.h"

#include <algorithm>

#include "game/flygame/FlyGameMovingBG.h"

using namespace eng;

MoveNode* MoveNode::create(float cycle, const Vec2& offset) {
    auto* node = new (std::nothrow) MoveNode();
    if (!node || !node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    // Cycle time and offset must be set before startMove, because the loop's actions are built
    // from them at that moment.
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

void MoveNode::changeSpeedOf(Node* strip, float v) {
    // The cast of a null strip yields null, so a tag with no child passes through both branches
    // without effect.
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
    const float width = visibleWidth();
    MoveNode* a = create(cycle, Vec2(width, 0));
    MoveNode* b = create(cycle, Vec2(width, 0));
    placePair(parent, a, b, pos, width, z, tagA, tagB);
    return {a, b};
}

void MoveNode::copyLayout(Node* from, Node* to, bool withPosition, bool withScale) {
    if (!from || !to) return;
    const auto& source = from->getChildren();
    const auto& target = to->getChildren();
    // Children are matched by index, so both copies must hold them in the same order. With 4
    // against 3 children, the fourth is left as it was.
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
