#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakNodeHandle.h"
#include "engine/render/Sprite.h"

namespace eng {
class ParticleSystem;
class SpriteFrame;
class Texture2D;
}  // namespace eng

class Enemy;
enum class HitKind : int;

// A normal shell: flies straight at its target, 30 units per frame, with a
// sparkle trail in the controller. On its target it asks whether that is
// the right word: the right one takes a hit, a wrong one bounces it off in
// a random direction. Off screen it fades away.
class AirShipBullet : public eng::Sprite {
public:
    static AirShipBullet* createWithFrame(eng::SpriteFrame* frame);
    static AirShipBullet* createWithTexture(eng::Texture2D* texture);
    ~AirShipBullet() override;

    virtual void updateposition(float dt);
    virtual void updaterotation(float dt);
    virtual Enemy* getTarget() const;
    virtual void setTarget(Enemy* enemy);
    virtual float getSpeed() const { return speed; }
    virtual void setSpeed(float value) { speed = value; }

    void onEnter() override;
    void startCollisionSchedule();
    void conllisionUpdate(float dt);

    eng::Vec2 direction;
    eng::RefPtr<eng::ParticleSystem> trail;  // lives in the controller
    eng::WeakNodeHandle<Enemy> target;
    float speed = 30.0f;
    bool entered = false;
    // The per-frame step is running (cleared when the shell hits or leaves).
    bool flying = false;
    // Taken back from the play's shell count: its target burst before it arrived.
    bool spared = false;

protected:
    AirShipBullet() = default;
    // First stage entry: aim, trail or streak, spin or jump.
    virtual void launch();
    // What Enemy::hited is told hit it.
    virtual HitKind hitKind() const;
    // A wrong target bounced the shell: fly on towards `point`, untargeted.
    virtual void deflectTo(const eng::Vec2& point);
    // Removes the trail and streak 0.1 s after the shell ended.
    virtual void dropTails();
    void explode();
    void fadeAway();
    void stopFlying();

    // Where enemy stands, in this shell's parent space.
    eng::Vec2 targetPoint(const eng::Node* enemy) const;
    // Uniform in [-a, a).
    static float symmetric(float a);
};
