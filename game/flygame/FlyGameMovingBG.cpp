#include "game/flygame/FlyGameMovingBG.h"

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Speed.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

using namespace eng;

FlyGameMovingBG* FlyGameMovingBG::create() {
    auto* bg = new (std::nothrow) FlyGameMovingBG();
    if (!bg || !bg->init()) {
        delete bg;
        return nullptr;
    }
    bg->autorelease();
    return bg;
}

FlyGameMovingBG* FlyGameMovingBG::create(const std::string& file, float cycle, const Vec2& offset) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) {
        log("FlyGameMovingBG: missing image %s", file.c_str());
        return nullptr;
    }
    FlyGameMovingBG* bg = create();
    if (!bg) return nullptr;
    bg->setTexture(texture);
    bg->setSpeed(cycle);
    bg->setOffset(offset);
    bg->startMoving();
    return bg;
}

bool FlyGameMovingBG::init() {
    if (!Sprite::init()) return false;
    boosting = false;
    return true;
}

void FlyGameMovingBG::startMoving() {
    stopActionByTag(kLoopTag);
    auto* pass = Sequence::create(MoveBy::create(cycleTime, offset),
                                  CallFuncN::create([this](Node* node) { moveEnd(node); }),
                                  MoveBy::create(0.0f, -offset));
    auto* loop = Speed::create(RepeatForever::create(pass), 1.0f);
    loop->setTag(kLoopTag);
    runAction(loop);
}

void FlyGameMovingBG::moveEnd(Node* node) {
    if (cycleCallback) cycleCallback(node);
}

void FlyGameMovingBG::changeSpeed(float v) {
    if (boosting) return;
    if (auto* loop = dynamic_cast<Speed*>(getActionByTag(kLoopTag))) loop->setSpeed(v);
}

float FlyGameMovingBG::currentSpeed() const {
    auto* loop = dynamic_cast<Speed*>(const_cast<FlyGameMovingBG*>(this)->getActionByTag(kLoopTag));
    return loop ? loop->getSpeed() : 1.0f;
}

void FlyGameMovingBG::addSpeed(float x) {
    boosting = true;
    stopActionByTag(kBoostTag);
    auto step = [this](int k) { return CallFunc::create([this, k] { addSpeedhander(this, k); }); };
    auto* boost =
        Sequence::create(step(5), DelayTime::create(0.8f * x), step(4), DelayTime::create(0.1f * x), step(3),
                         DelayTime::create(0.08f * x), step(2), DelayTime::create(0.02f * x), step(1));
    boost->setTag(kBoostTag);
    runAction(boost);
}

void FlyGameMovingBG::addSpeedhander(Node* node, int k) {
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

std::pair<FlyGameMovingBG*, FlyGameMovingBG*> FlyGameMovingBG::createPair(Node* parent,
                                                                          const std::string& file,
                                                                          float cycle, const Vec2& pos, int z,
                                                                          int tagA, int tagB) {
    const float width = Director::getInstance()->getVisibleSize().width;
    FlyGameMovingBG* a = create(file, cycle, Vec2(width, 0));
    FlyGameMovingBG* b = create(file, cycle, Vec2(width, 0));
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
