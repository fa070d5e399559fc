/*
 * Steers a shell along a parabola that keeps its launch point but is bent every frame to end at
 * the target's present position. launch calls getFunction to fix the start and gravity, adds the
 * streak and starts the inherited collision step. That step calls updateposition, which leaves the
 * path angle for updaterotation, so the two must run in this order. Once the target is gone or has
 * bounced the shell, updateposition advances it along direction by speed instead.
 */
#include "game/flygame/AirShipGuidedBullet.h"

#include <stdlib.h>

#include <cmath>

#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/render/MotionStreak.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrame.h"
#include "game/flygame/Enemy.h"

using namespace eng;

namespace {

// launch picks an entry with % 5, so that number must change together with this table.
const Color3B kStreakColours[] = {
    Color3B(131, 222, 253), Color3B(160, 146, 231), Color3B(222, 139, 119),
    Color3B(154, 254, 189), Color3B(255, 249, 141),
};

}  // namespace

AirShipGuidedBullet* AirShipGuidedBullet::createWithFrame(SpriteFrame* frame) {
    auto* shell = new (std::nothrow) AirShipGuidedBullet();
    return finishCreate(shell, shell && shell->initWithSpriteFrame(frame));
}

AirShipGuidedBullet* AirShipGuidedBullet::createWithTexture(Texture2D* texture) {
    auto* shell = new (std::nothrow) AirShipGuidedBullet();
    return finishCreate(shell, shell && shell->initWithTexture(texture));
}

AirShipGuidedBullet::~AirShipGuidedBullet() {
    streak = nullptr;
}

void AirShipGuidedBullet::getFunction() {
    deflectPoint = Vec2::ZERO;
    // The random sign decides to which side the path bulges, and the size decides how far.
    gravity = symmetric(5.5f);
    magnitude = 20.0f;
    step = 0.0f;
    steps = 20.0f;
    Enemy* enemy = getTarget();
    const Vec2 at = enemy ? targetPoint(enemy) : getPosition();
    launchTargetX = at.x;
    launchTargetY = at.y;
    startX = getPositionX();
    startY = getPositionY();
    vx = (launchTargetX - startX) / steps;
    vy = ((launchTargetY - startY) - gravity * steps * (steps * 0.5f)) / steps;
}

Vec2 AirShipGuidedBullet::pathPoint(float s, float px, float py) const {
    const float ax = (px - startX) / steps;
    // Solves the start slope so that s = steps lands on py. With gravity 2, 20 steps and a rise of
    // 100, ay = (100 - 400) / 20 = -15, and at s = 20 the height is -300 + 400 = 100.
    const float ay = ((py - startY) - gravity * steps * (steps * 0.5f)) / steps;
    return Vec2(startX + s * ax, startY + s * ay + gravity * s * s * 0.5f);
}

HitKind AirShipGuidedBullet::hitKind() const {
    return HitKind::Guided;
}

void AirShipGuidedBullet::launch() {
    getFunction();
    Enemy* enemy = getTarget();
    // Not used while homing; it is the heading the shell falls back on if its target disappears.
    direction = enemy ? (targetPoint(enemy) - getPosition()).getNormalized() : Vec2::ZERO;
    if (Node* parent = getParent()) {
        MotionStreak* tail =
            MotionStreak::create(0.34f, 0.2f, 30.0f, kStreakColours[lrand48() % 5], "flygame/tail.png");
        if (tail) {
            tail->setPosition(getPosition());
            parent->addChild(tail, 5);
            streak = tail;
        }
    }
    startCollisionSchedule();
    const float h = symmetric(200.0f);
    setRotation(h >= 0 ? 30.0f : -30.0f);
    runAction(JumpTo::create(3.0f, Vec2(launchTargetX, launchTargetY), h, 1));
    runAction(RotateBy::create(3.0f, h >= 0 ? -30.0f : 30.0f));
}

void AirShipGuidedBullet::deflectTo(const Vec2& point) {
    deflectPoint = point;
    AirShipBullet::deflectTo(point);
}

void AirShipGuidedBullet::dropTails() {
    // The base call finds no sparkle trail here, as this launch creates none.
    AirShipBullet::dropTails();
    if (!streak) return;
    streak->runAction(Sequence::create(DelayTime::create(0.1f), RemoveSelf::create(true)));
    streak = nullptr;
}

void AirShipGuidedBullet::updateposition(float) {
    // Taken before the move below, so the streak gets the position the shell had before this step.
    if (streak) streak->setPosition(getPosition());
    if (trail) trail->setPosition(getPosition());
    Enemy* enemy = getTarget();
    if (!enemy) {
        setPosition(getPosition() + direction * speed);
        return;
    }
    const Vec2 at = targetPoint(enemy);
    vx = (at.x - startX) / steps;
    vy = ((at.y - startY) - gravity * steps * (steps * 0.5f)) / steps;
    const Vec2 current = pathPoint(step, at.x, at.y);
    // A point one whole step ahead, used only to find the direction of travel.
    const Vec2 next = pathPoint(step + 1.0f, at.x, at.y);
    setPosition(current);
    nextX = next.x;
    nextY = next.y;
    dx = next.x - current.x;
    dy = next.y - current.y;
    angle = std::atan2(dy, dx);
    // Smaller than the look-ahead: the shell visits s = 0, 0.6, 1.2 and so on, and passes s = 20
    // after about 34 frames. Nothing clamps it, so a shell that has not hit follows the curve
    // beyond the target.
    step += 0.6f;
}

void AirShipGuidedBullet::updaterotation(float) {
    // Path angles grow counterclockwise and node rotation clockwise, hence the negated sine: a
    // climb at 45 degrees gives -45. The magnitude cancels out in atan2. Without a target the last
    // angle is kept.
    setRotation(std::atan2(-std::sin(angle) * magnitude, std::cos(angle) * magnitude) * 180.0f / kPi);
}
