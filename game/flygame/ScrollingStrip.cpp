/*
 * Runs the endless scroll of a strip and the short boosts laid over it. The loop and the boost are
 * two separate tagged actions on the same node: the boost's steps find the loop by its tag and set
 * its speed factor. A flag shared by both keeps ordinary speed changes out while a boost is
 * running.
 */
#include "game/flygame/ScrollingStrip.h"

#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Speed.h"
#include "engine/render/Sprite.h"

using namespace eng;

template <class Base, int LoopTag>
void ScrollingStrip<Base, LoopTag>::runLoop() {
    // Stopping the old loop first keeps a restart from moving the strip twice per frame.
    this->stopActionByTag(kLoopTag);
    auto* pass = Sequence::create(MoveBy::create(cycleTime, offset),
                                  CallFuncN::create([this](Node* node) { moveEnd(node); }),
                                  MoveBy::create(0.0f, -offset));
    auto* loop = Speed::create(RepeatForever::create(pass), 1.0f);
    loop->setTag(kLoopTag);
    this->runAction(loop);
}

template <class Base, int LoopTag>
void ScrollingStrip<Base, LoopTag>::moveEnd(Node* node) {
    if (cycleCallback) cycleCallback(node);
}

template <class Base, int LoopTag>
void ScrollingStrip<Base, LoopTag>::changeSpeed(float v) {
    // A change requested during a boost is dropped, not stored, so the caller has to send it again
    // afterwards.
    if (boosting) return;
    if (auto* loop = dynamic_cast<Speed*>(this->getActionByTag(kLoopTag))) loop->setSpeed(v);
}

template <class Base, int LoopTag>
float ScrollingStrip<Base, LoopTag>::currentSpeed() const {
    auto* loop = dynamic_cast<Speed*>(const_cast<ScrollingStrip*>(this)->getActionByTag(kLoopTag));
    return loop ? loop->getSpeed() : 1.0f;
}

template <class Base, int LoopTag>
void ScrollingStrip<Base, LoopTag>::addSpeed(float x) {
    boosting = true;
    this->stopActionByTag(kBoostTag);
    auto step = [this](int k) { return CallFunc::create([this, k] { addSpeedhander(this, k); }); };
    // With x = 6 the loop runs at 10 for 4.8 s, at 4 for 0.6 s, at 3 for 0.48 s and at 2 for 0.12
    // s.
    auto* boost =
        Sequence::create(step(5), DelayTime::create(0.8f * x), step(4), DelayTime::create(0.1f * x), step(3),
                         DelayTime::create(0.08f * x), step(2), DelayTime::create(0.02f * x), step(1));
    boost->setTag(kBoostTag);
    this->runAction(boost);
}

template <class Base, int LoopTag>
void ScrollingStrip<Base, LoopTag>::addSpeedhander(Node* node, int k) {
    auto* loop = node ? dynamic_cast<Speed*>(node->getActionByTag(kLoopTag)) : nullptr;
    if (!loop) return;
    switch (k) {
        case 1:
            // Ending the boost just reopens changeSpeed. The factor stays at 2 until the next call
            // sets another.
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

template <class Base, int LoopTag>
void ScrollingStrip<Base, LoopTag>::placePair(Node* parent, Node* a, Node* b, const Vec2& pos, float width,
                                              int z, int tagA, int tagB) {
    if (a) {
        a->setPosition(pos);
        parent->addChild(a, z, tagA);
    }
    if (b) {
        // The second copy waits one width to the left, so a pass of one width to the right brings
        // it to where the first one started.
        b->setPosition(pos - Vec2(width, 0));
        parent->addChild(b, z, tagB);
    }
}

template <class Base, int LoopTag>
float ScrollingStrip<Base, LoopTag>::visibleWidth() {
    return Director::getInstance()->getVisibleSize().width;
}

// The two strip kinds the scenery uses.
template class ScrollingStrip<Node, 0>;
// The template bodies live in this source file, so a strip with another base or loop tag needs its
// own instantiation here.
template class ScrollingStrip<Sprite, 1>;
