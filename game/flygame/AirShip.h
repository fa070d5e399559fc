#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/base/WeakNodeHandle.h"
#include "engine/render/Sprite.h"
#include "game/flygame/VehicleLayout.h"

namespace eng {
class Animation;
class Event;
class ParticleSystem;
class SpriteFrame;
class Touch;
}  // namespace eng

class AirShipBullet;
class AirShipGuidedBullet;
class BulletGUI;
class Enemy;
class FlyGameLayer;

// Bits of AirShip::state.
enum AIRSHIP_STATE {
    AIRSHIP_STATE_NONE = 0,
    AIRSHIP_STATE_HOLD = 1,      // a touch on the vehicle is in progress
    AIRSHIP_STATE_SHOOTING = 2,  // fire was started for the current touch
};

// Tags of actions run by the vehicle or its parts.
enum ACTION_TAG {
    ACTION_TAG_FIRE = 0,
    ACTION_TAG_IDLE = 1,
    ACTION_TAG_LAND = 2,
    ACTION_TAG_DRIFT = 3,
    ACTION_TAG_SAMPLER = 4,
    ACTION_TAG_PART_FIRE = 11,
};

// Child tags of the vehicle.
enum SHIP_TAG {
    SHIP_TAG_PIPE = 1,
    SHIP_TAG_TUPPO = 2,
    SHIP_TAG_TURBINE = 3,
    SHIP_TAG_SPEEDUP = 4,
    SHIP_TAG_SHADOW = 5,
    SHIP_TAG_CAR_IN = 6,
    SHIP_TAG_CAR_OUT = 7,
    SHIP_TAG_WHEEL = 10,  // 10..13
};

// The child's vehicle (submarine, glider, car, tank or plane, one per level)
// with Tuppo riding in it. It fires at its target while a shooting touch
// lasts, can be held and dragged (the farther left, the faster the
// scenery), and plays the mascot's animations. Its parent is always the
// game controller.
class AirShip : public eng::Sprite {
public:
    // Construction for a vehicle type 1..5 (= level). A missing body frame
    // still returns the vehicle, without parts.
    static AirShip* createWithFrame(int type);
    ~AirShip() override;
    bool initWithFrame(int type);

    virtual bool getCanShooting() const { return canShooting; }
    virtual void setCanShooting(bool value) { canShooting = value; }

    void onEnter() override;

    // --- fire ---
    void shooting(Enemy* target);
    void unshooting();
    void doShooting();
    void addBullet();
    AirShipBullet* createBullet();
    void addGuidedBullet();
    AirShipGuidedBullet* createGuidedBullet();
    void fireGuidedBullet();
    void fireGuideBulletEnd();
    void loadingGuidedBullet() { guidedLoaded = true; }
    void freeTarget();
    void setdefaultTarget();
    void updateBarrelRotationAndAction();
    // The target of the next shot: the lane target, else the touched one.
    Enemy* currentTarget() const;
    Enemy* getTouchedTarget() const;
    Enemy* getLaneTarget() const;

    // --- state bits ---
    void addState(AIRSHIP_STATE bit) { state |= bit; }
    void removeState(AIRSHIP_STATE bit) { state &= ~static_cast<int>(bit); }
    bool hasState(AIRSHIP_STATE bit) const { return (state & bit) != 0; }

    // --- speed coupling ---
    void addSpeed(float seconds);
    void changeSpeed();
    void changeSpeedHandler();
    void myChangeSpeed(float v);
    void stopChangeSpeed();
    void UnChangeSpeed();
    void addSpeedhander(eng::Node* part, int factor);
    // Speed sent to the scenery for the vehicle standing at x.
    static float speedForDistance(float homeX, float x, float driveSpan);
    // Barrel rotation (clockwise degrees) for a direction in the vehicle's space.
    static float barrelRotationFor(const eng::Vec2& direction);

    // --- mascot ---
    void tuppoPlayAction(const std::string& name);
    void chickTuppoHang(float dt);

    // --- touch ---
    eng::Rect getRect() const;
    bool containsTouchLocation(eng::Touch* touch) const;
    // Where the vehicle rests: visible right edge - 300.
    static float homeX();

    VehicleType vehicleType = VehicleType::None;
    eng::WeakNodeHandle<Enemy> touchedTarget;
    eng::WeakNodeHandle<Enemy> laneTarget;
    float fireInterval = 0.3f;
    int state = AIRSHIP_STATE_NONE;
    eng::Sprite* barrel = nullptr;
    eng::RefPtr<eng::SpriteFrame> shellFrame;
    eng::Sprite* mascot = nullptr;
    BulletGUI* shellSwitcher = nullptr;
    std::map<std::string, eng::RefPtr<eng::Animation>> animations;
    int idleSeconds = 0;
    bool entered = false;
    bool guidedLoaded = false;
    bool guidedFiring = false;
    eng::ParticleSystem* muzzleFlash = nullptr;
    bool canShooting = false;

protected:
    AirShip() = default;
    FlyGameLayer* controller() const;
    // The parts carrying a tag-1 speed-controlled idle action.
    std::vector<eng::Node*> speedParts() const;
    void addAnimation(const std::string& name, const std::vector<std::string>& frames, float delay);
    void buildParts();
    void startIdleMotions();
    void playFireSound() const;
    // The muzzle marker's position in world coordinates.
    eng::Vec2 muzzleWorld() const;
    eng::SpriteFrame* drawShellFrame();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchMoved(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void onTouchCancelled(eng::Touch* touch, eng::Event* event);
};
