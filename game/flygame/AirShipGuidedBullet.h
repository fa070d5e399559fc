#pragma once

#include "game/flygame/AirShipBullet.h"

namespace eng {
class MotionStreak;
}

// A guided shell: flies a parabola from its launch point that is re-aimed
// every frame at its target's current position, so it meets a moving
// target (about 34 frames). A coloured motion streak follows it. It shares
// the normal shell's hit rules and has no sparkle trail.
class AirShipGuidedBullet : public AirShipBullet {
public:
    static AirShipGuidedBullet* createWithFrame(eng::SpriteFrame* frame);
    static AirShipGuidedBullet* createWithTexture(eng::Texture2D* texture);
    ~AirShipGuidedBullet() override;

    void updateposition(float dt) override;
    void updaterotation(float dt) override;

    // Launch parameters: gravity drawn from [-5.5, 5.5), path through the
    // target's position at step `steps`.
    void getFunction();
    // The path point at step s for a target at (px, py).
    eng::Vec2 pathPoint(float s, float px, float py) const;

    eng::RefPtr<eng::MotionStreak> streak;  // lives in the controller
    float startX = 0.0f;
    float startY = 0.0f;
    float step = 0.0f;
    float steps = 20.0f;
    float launchTargetX = 0.0f;
    float launchTargetY = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float nextX = 0.0f;
    float nextY = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float magnitude = 20.0f;
    float angle = 0.0f;
    float gravity = 0.0f;
    eng::Vec2 deflectPoint;

protected:
    AirShipGuidedBullet() = default;
    void launch() override;
    HitKind hitKind() const override;
    void deflectTo(const eng::Vec2& point) override;
    void dropTails() override;
};
