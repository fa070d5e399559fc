/*
 * Carries a shell from stage entry to removal. The first onEnter calls launch, which takes its aim
 * from the target's position at that moment, so target and position must be set before the shell
 * is added to its parent. From then on conllisionUpdate runs each frame: it settles the hit,
 * checks the screen edge, then moves the shell through the virtual updateposition and
 * updaterotation. A flight ends in explode or fadeAway, which stop that step, release the trail
 * and let an action remove the shell.
 */
#include "game/flygame/AirShipBullet.h"

#include <stdlib.h>

#include "engine/audio/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrame.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"

using namespace eng;

namespace {

Rect visibleRect() {
    Director* director = Director::getInstance();
    return Rect(director->getVisibleOrigin(), director->getVisibleSize());
}

// A node's bounding box in world coordinates (parents are not rotated).
Rect worldBox(const Node* node) {
    const Rect box = node->getBoundingBox();
    const Node* parent = node->getParent();
    if (!parent) return box;
    const Vec2 lo = parent->convertToWorldSpace(box.origin);
    const Vec2 hi = parent->convertToWorldSpace(Vec2(box.getMaxX(), box.getMaxY()));
    // A mirrored parent can swap the corners, so origin and size are rebuilt: x values 50 and 10
    // give origin 10 and width 40.
    return Rect(std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y));
}

Vec2 worldPosition(const Node* node) {
    const Node* parent = node->getParent();
    return parent ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

AirShipBullet* AirShipBullet::createWithFrame(SpriteFrame* frame) {
    auto* shell = new (std::nothrow) AirShipBullet();
    return finishCreate(shell, shell && shell->initWithSpriteFrame(frame));
}

AirShipBullet* AirShipBullet::createWithTexture(Texture2D* texture) {
    auto* shell = new (std::nothrow) AirShipBullet();
    return finishCreate(shell, shell && shell->initWithTexture(texture));
}

float AirShipBullet::symmetric(float a) {
    // Scales the random integer by 2^31; a unit of 0.75 with a = 30 gives (1.5 - 1) * 30 = 15.
    const float unit = static_cast<float>(lrand48() * (1.0 / 2147483648.0));
    return (2.0f * unit - 1.0f) * a;
}

Vec2 AirShipBullet::targetPoint(const Node* enemy) const {
    // Goes through world space because the two nodes need not share a parent.
    const Vec2 world = worldPosition(enemy);
    const Node* parent = getParent();
    return parent ? parent->convertToNodeSpace(world) : world;
}

AirShipBullet::~AirShipBullet() {
    trail = nullptr;
}

// The target while it is in play: alive, not cleaned up, still on the board.
Enemy* AirShipBullet::getTarget() const {
    Enemy* enemy = target.get();
    return enemy && enemy->getParent() ? enemy : nullptr;
}

void AirShipBullet::setTarget(Enemy* enemy) {
    target.reset(enemy);
}

void AirShipBullet::onEnter() {
    Sprite::onEnter();
    // A node enters again whenever it is put back on a running stage; a second launch would add
    // another trail.
    if (entered) return;
    entered = true;
    launch();
}

HitKind AirShipBullet::hitKind() const {
    return HitKind::Normal;
}

void AirShipBullet::launch() {
    Enemy* enemy = getTarget();
    // Without a target the direction is zero, and updateposition leaves the shell where it stands.
    direction = enemy ? (targetPoint(enemy) - getPosition()).getNormalized() : Vec2::ZERO;
    if (Node* parent = getParent()) {
        if (ParticleSystem* sparkle = ParticleSystem::create("flygame/xingxing.plist")) {
            sparkle->setPosition(getPosition());
            // The trail is a sibling, so the shell's spin, scaling and fading do not touch it, but
            // its position has to be copied each frame.
            parent->addChild(sparkle, 2);
            trail = sparkle;
        }
    }
    startCollisionSchedule();
    runAction(RepeatForever::create(RotateBy::create(0.5f, lrand48() % 2 == 1 ? 360.0f : -360.0f)));
}

void AirShipBullet::startCollisionSchedule() {
    flying = true;
    schedule(schedule_selector(AirShipBullet::conllisionUpdate));
}

// Unscheduling does not end a step already running, so the flag tells the rest of that step that
// the shell is finished.
void AirShipBullet::stopFlying() {
    flying = false;
    unschedule(schedule_selector(AirShipBullet::conllisionUpdate));
}

void AirShipBullet::deflectTo(const Vec2& point) {
    direction = (point - getPosition()).getNormalized();
    // With no target the hit test is skipped, so a bounced shell cannot hit anything on its way
    // out.
    target.reset();
}

void AirShipBullet::dropTails() {
    if (!trail) return;
    trail->stopSystem();
    trail->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(true)));
    // Cleared so that updateposition stops dragging the trail along and a second call does
    // nothing.
    trail = nullptr;
}

void AirShipBullet::explode() {
    // Must come before the closing sequence is started, or it would cancel the removal too. The
    // spawn lasts as long as its longer part, so the shell goes after 0.6 s.
    stopAllActions();
    stopFlying();
    setPosition(getPosition() + Vec2(symmetric(30), symmetric(30)));
    runAction(Sequence::create(Spawn::create(ScaleTo::create(0.3f, 4.0f), FadeOut::create(0.6f)),
                               RemoveSelf::create(true)));
    dropTails();
}

void AirShipBullet::fadeAway() {
    stopAllActions();
    stopFlying();
    runAction(Sequence::create(Spawn::create(ScaleTo::create(2.0f, 1.0f), FadeOut::create(2.0f)),
                               RemoveSelf::create(true)));
    dropTails();
}

void AirShipBullet::conllisionUpdate(float dt) {
    Enemy* enemy = getTarget();
    // The step sees a dying target on many frames; spared limits the refund to one per shell.
    if (enemy && enemy->isDying() && !spared) {
        // Already on its way when the right target burst: the grade counts
        // what the child did, wrong hits and misses, not this shell.
        spared = true;
        if (auto* layer = dynamic_cast<FlyGameLayer*>(getParent()))
            if (layer->model) layer->model->addLevelButtle(-1);
    }
    if (enemy && enemy->getIsEnable() && !enemy->isDying()) {
        const Rect shellBox = worldBox(this);
        // Two depths of contact: a wrong target bounces the shell as soon as the boxes touch,
        // while a right one is hit only once its position point lies inside the shell's box.
        if (worldBox(enemy).intersectsRect(shellBox)) {
            if (!enemy->hitTest()) {
                AudioEngine::getInstance()->playEffect("flygame/audio/s_error.wav", false, 1.0f, 0.0f, 1.0f);
                // Needs the incoming direction, so it runs before deflectTo replaces it.
                enemy->springAnime(direction);
                const float x = symmetric(2000);
                const float y = symmetric(2000);
                // The random point only supplies a heading in the parent's space; the shell does
                // not stop there.
                deflectTo(Vec2(x, y));
            } else if (shellBox.containsPoint(worldPosition(enemy))) {
                enemy->hited(hitKind());
                explode();
            }
        }
    }
    // After explode the flag is already false, which keeps fadeAway from cancelling the explosion.
    if (flying && !worldBox(this).intersectsRect(visibleRect())) fadeAway();
    updateposition(dt);
    updaterotation(dt);
}

void AirShipBullet::updateposition(float) {
    // The frame time is ignored, so speed is units per frame: 30 means 1800 units a second at 60
    // frames and 900 at 30.
    setPosition(getPosition() + direction * speed);
    if (trail) trail->setPosition(getPosition());
}

void AirShipBullet::updaterotation(float) {}
