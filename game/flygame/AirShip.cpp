/*
 * Builds the player's vehicle and runs its dragging, aiming, firing, speed effects and mascot. The
 * vehicle type picks a layout at creation, which supplies the parts and animations that the idle
 * motions started in onEnter() depend on. A touch picks a target, starts a repeating fire action
 * and starts a sampler that turns the distance from the home position into a speed for the game
 * layer and the moving parts; releasing stops the fire and lets the vehicle drift home. Timed work
 * runs as tagged actions, and the tags are how later calls find, stop or re-speed it. The parent
 * node must be the game layer for shells, lanes and speed to work, so its absence is checked at
 * each use.
 */
#include "game/flygame/AirShip.h"

#include <stdlib.h>

#include <cmath>
#include <cstdio>

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/EaseActions.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/InstantActions.h"
#include "engine/core/IntervalActions.h"
#include "engine/core/Speed.h"
#include "engine/core/Touch.h"
#include "engine/render/Animate.h"
#include "engine/render/Animation.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "game/app/GameApp.h"
#include "game/flygame/AirShipBullet.h"
#include "game/flygame/AirShipGuidedBullet.h"
#include "game/flygame/BulletGUI.h"
#include "game/flygame/Enemy.h"
#include "game/flygame/FlyGameLayer.h"
#include "game/flygame/FlyGameModel.h"
#include "game/flygame/VehicleLayout.h"

using namespace eng;

namespace {

constexpr int kMuzzleTag = 0;

SpriteFrame* frameNamed(const std::string& name) {
    return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

// Joins stem and number without padding, so a leading zero belongs in the stem: "tuppo_throw0" and
// 2 give "tuppo_throw02.png". The buffer cuts names longer than 63 characters.
std::string indexedFrame(const char* stem, int index) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s%d%s", stem, index, ".png");
    return name;
}

Rect visibleRect() {
    Director* director = Director::getInstance();
    return Rect(director->getVisibleOrigin(), director->getVisibleSize());
}

FiniteTimeAction* call(const std::function<void()>& function) {
    return CallFunc::create(function);
}

// A tag-1 idle motion: the loop wrapped in a speed control at speed 1.
void runIdle(Node* node, ActionInterval* loop) {
    // A part the layout lacks or an animation that was not registered arrives here as null, and
    // the node then simply stays still.
    if (!node || !loop) return;
    auto* idle = Speed::create(RepeatForever::create(loop), 1.0f);
    // addSpeedhander() looks the action up by this tag and casts it to Speed, so the tag and the
    // wrapper must stay together.
    idle->setTag(ACTION_TAG_IDLE);
    node->runAction(idle);
}

Sprite* partSprite(const std::string& frame, const Vec2& at) {
    Sprite* part = Sprite::createWithSpriteFrameName(frame);
    if (part) part->setPosition(at);
    return part;
}

}  // namespace

// Returns an autoreleased ship, so the caller must add it to a parent or retain it. When
// initialisation fails the half-built object is deleted here and null is returned.
AirShip* AirShip::createWithFrame(int type) {
    auto* ship = new (std::nothrow) AirShip();
    if (ship && ship->initWithFrame(type)) {
        ship->autorelease();
        return ship;
    }
    delete ship;
    return nullptr;
}

AirShip::~AirShip() {
    animations.clear();
    shellFrame = nullptr;
}

// The resting x and also the right-hand limit of dragging. With a visible area from 0 to 1136 it
// is 836.
float AirShip::homeX() {
    const Rect visible = visibleRect();
    return visible.getMaxX() - 300.0f;
}

// Registers an animation under a name that the other methods look up later. A repeated name
// replaces the earlier entry; when no animation can be made nothing is stored, and lookups treat
// it as absent.
void AirShip::addAnimation(const std::string& name, const std::vector<std::string>& frames, float delay) {
    std::vector<SpriteFrame*> list;
    for (const std::string& frame : frames) list.push_back(frameNamed(frame));
    Animation* animation = Animation::createWithSpriteFrames(list, delay);
    if (!animation) return;
    animations[name] = animation;
}

// A missing layout or body frame is not fatal: the ship falls back to an empty sprite and still
// loads the mascot animations and the shell switcher. Only a failing Sprite::init() makes this
// return false.
bool AirShip::initWithFrame(int type) {
    vehicleType = VehicleLayout::typeOf(type);
    fireInterval = 0.3f;
    state = AIRSHIP_STATE_NONE;
    idleSeconds = 0;
    canShooting = entered = guidedLoaded = guidedFiring = false;

    const VehicleLayout* layout = VehicleLayout::forType(vehicleType);
    SpriteFrame* body = layout ? frameNamed(layout->bodyFrame) : nullptr;
    const bool hasBody = body && initWithSpriteFrame(body);
    if (!hasBody) {
        log("AirShip: cannot build vehicle type %d (missing body frame)", type);
        if (!Sprite::init()) return false;
    }

    // Repeating the first frame five times holds it for 5 x 0.15 = 0.75 seconds before the last
    // one shows. This animation, tuppo_hang2 and tuppo_throw end on the frame the mascot is
    // created with, so it comes back to its resting look.
    addAnimation("tuppo_hang1",
                 {"tuppo_standup01.png", "tuppo_standup01.png", "tuppo_standup01.png", "tuppo_standup01.png",
                  "tuppo_standup01.png", "tuppo_hangout01.png"},
                 0.15f);
    addAnimation("tuppo_hang2",
                 {"tuppo_hangout01.png", indexedFrame("tuppo_hangout0", 2), indexedFrame("tuppo_hangout0", 3),
                  "tuppo_hangout01.png"},
                 0.15f);
    addAnimation("tuppo_throw",
                 {indexedFrame("tuppo_throw0", 1), indexedFrame("tuppo_throw0", 2),
                  indexedFrame("tuppo_throw0", 3), "tuppo_hangout01.png"},
                 0.1f);
    addAnimation("tuppo_win", {indexedFrame("tuppo_win0", 1), indexedFrame("tuppo_win0", 2)}, 0.15f);
    addAnimation("tuppo_fail", {indexedFrame("tuppo_fail0", 1), indexedFrame("tuppo_fail0", 2)}, 0.15f);

    // Must exist before buildParts(), which moves it to the place given by the layout.
    shellSwitcher = BulletGUI::create();
    if (shellSwitcher) addChild(shellSwitcher, 4);

    // Without its body the vehicle gets no parts; its shells then leave from its centre.
    if (hasBody) buildParts();
    return true;
}

// Adds the layout's parts, mascot and barrel as children and registers the layout's animations. A
// sprite that cannot be made is skipped, so later code must expect null for any part, the mascot
// and the barrel.
void AirShip::buildParts() {
    const VehicleLayout* layout = VehicleLayout::forType(vehicleType);
    if (!layout) return;
    auto add = [this](Node* node, int z, int tag) {
        if (node) addChild(node, z, tag);
    };
    for (const VehicleLayout::Part& part : layout->parts)
        add(partSprite(part.frame, part.at), part.z, part.tag);
    mascot = partSprite("tuppo_hangout01.png", layout->mascotAt);
    add(mascot, layout->mascotZ, SHIP_TAG_TUPPO);

    const VehicleLayout::Barrel& barrelLayout = layout->barrel;
    // The image field is a file path in one case and a sprite frame name in the other, so the flag
    // decides which loader can understand it.
    if (barrelLayout.fromFile) {
        barrel = Sprite::create(barrelLayout.image);
        if (barrel) barrel->setPosition(barrelLayout.at);
    } else {
        barrel = partSprite(barrelLayout.image, barrelLayout.at);
    }
    if (barrel) {
        // A hidden barrel is made transparent but stays in the tree, because aiming and the muzzle
        // position still need it.
        if (!barrelLayout.visible) barrel->setOpacity(0);
        addChild(barrel, barrelLayout.z);
        // Anchored at the middle of its right edge, the barrel turns about that end while the
        // muzzle at x = 0 swings round on the left.
        barrel->setAnchorPoint(Vec2(1, 0.5f));
        auto* muzzle = Node::create();
        // Measured before the barrel has been rotated, since a turned bounding box would have
        // another height. A barrel 50 high puts the muzzle at (0, 40).
        muzzle->setPosition(Vec2(0, 0.8f * barrel->getBoundingBox().size.height));
        barrel->addChild(muzzle, 0, kMuzzleTag);
    }
    if (shellSwitcher) shellSwitcher->setPosition(layout->switcherAt);

    for (const VehicleLayout::Animation& animation : layout->animations)
        addAnimation(animation.name, animation.frames, animation.delay);
    if (layout->muzzleFlash && barrel) {
        muzzleFlash = ParticleSystem::create("flygame/dapao_particle.plist");
        if (muzzleFlash) {
            if (Node* muzzle = barrel->getChildByTag(kMuzzleTag))
                muzzleFlash->setPosition(muzzle->getPosition());
            // The flash waits stopped; addBullet() restarts it for each shell.
            muzzleFlash->stopSystem();
            // It shares the tag of the muzzle node but also its position, so a lookup by that tag
            // gives the same point whichever of the two it finds.
            barrel->addChild(muzzleFlash, 0, kMuzzleTag);
        }
    }
}

// Null while the ship has no parent or its parent is another kind of node; callers have to check.
FlyGameLayer* AirShip::controller() const {
    return dynamic_cast<FlyGameLayer*>(getParent());
}

// --- stage and idle ---

void AirShip::onEnter() {
    Sprite::onEnter();
    // onEnter() runs again whenever the node re-enters a running scene. Without this guard a
    // second touch listener and a second set of idle motions would be added.
    if (entered) return;
    entered = true;
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
    getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    startIdleMotions();
    schedule(schedule_selector(AirShip::chickTuppoHang), 1.0f);
}

// Starts the endless motions of each vehicle type. Those begun through runIdle() can be sped up
// later; the tank's slow stretching is run directly, without the idle tag, and so keeps its own
// pace.
void AirShip::startIdleMotions() {
    auto animate = [this](const char* name) -> ActionInterval* {
        auto it = animations.find(name);
        return it == animations.end() ? nullptr : Animate::create(it->second);
    };
    auto bob = [] {
        // Up 30 and down 30 in four seconds; both moves are relative, so the cycle adds no net
        // height and works wherever the ship has been dragged.
        return Sequence::create(MoveBy::create(2, Vec2(0, 30)), MoveBy::create(2, Vec2(0, -30)));
    };
    switch (vehicleType) {
        case VehicleType::Submarine:
            runIdle(getChildByTag(SHIP_TAG_TURBINE), animate("ship_turbine_rotate"));
            break;
        case VehicleType::Glider:
            runIdle(this, bob());
            runIdle(getChildByTag(SHIP_TAG_SHADOW),
                    Sequence::create(ScaleTo::create(2, 0.7f), ScaleTo::create(2, 1.0f)));
            break;
        case VehicleType::Car:
            runIdle(getChildByTag(SHIP_TAG_CAR_IN), animate("car_run_in"));
            runIdle(getChildByTag(SHIP_TAG_CAR_OUT), animate("car_run_out"));
            break;
        case VehicleType::Tank:
            // The four wheels use consecutive tags starting at SHIP_TAG_WHEEL; speedParts() relies
            // on the same numbering.
            for (int i = 0; i < 4; ++i) runIdle(getChildByTag(SHIP_TAG_WHEEL + i), RotateBy::create(2, -360));
            runAction(RepeatForever::create(
                Sequence::create(ScaleTo::create(3, 1.0f, 1.1f), ScaleTo::create(3, 1.0f, 1.0f))));
            break;
        case VehicleType::Plane:
            runIdle(this, bob());
            break;
        case VehicleType::None:
            break;
    }
}

// Lists the nodes whose idle motion follows the speed. The plane bobs too but is left out, so its
// bobbing stays at normal speed. Absent parts are dropped, so callers get no null pointers.
std::vector<Node*> AirShip::speedParts() const {
    std::vector<Node*> parts;
    auto push = [&parts](Node* node) {
        if (node) parts.push_back(node);
    };
    switch (vehicleType) {
        case VehicleType::Submarine:
            push(getChildByTag(SHIP_TAG_TURBINE));
            break;
        case VehicleType::Glider:
            // The glider's own body carries the idle action, and this const method has to hand it
            // out as a mutable node.
            push(const_cast<AirShip*>(this));
            push(getChildByTag(SHIP_TAG_SHADOW));
            break;
        case VehicleType::Car:
            push(getChildByTag(SHIP_TAG_CAR_IN));
            push(getChildByTag(SHIP_TAG_CAR_OUT));
            break;
        case VehicleType::Tank:
            for (int i = 0; i < 4; ++i) push(getChildByTag(SHIP_TAG_WHEEL + i));
            break;
        case VehicleType::Plane:
        case VehicleType::None:
            break;
    }
    return parts;
}

// --- touch ---

Rect AirShip::getRect() const {
    const Size size = _texture ? _texture->getContentSize() : getContentSize();
    // Centred on zero because containsTouchLocation() converts the touch relative to the anchor
    // point, which this takes to be the middle of the sprite.
    return Rect(-size.width / 2, -size.height / 2, size.width, size.height);
}

bool AirShip::containsTouchLocation(Touch* touch) const {
    return getRect().containsPoint(convertToNodeSpaceAR(touch->getLocation()));
}

// Claims the touch only when input is unlocked, the ship is not already held and the finger is on
// it. While canShooting is false the ship can still be dragged, but neither fire nor the speed
// sampler starts.
bool AirShip::onTouchBegan(Touch* touch, Event*) {
    GameApp* app = GameApp::getInstance();
    if ((app && app->inputLocked) || hasState(AIRSHIP_STATE_HOLD) || !containsTouchLocation(touch))
        return false;
    runAction(ScaleTo::create(0.1f, 0.95f));
    addState(AIRSHIP_STATE_HOLD);
    if (hasState(AIRSHIP_STATE_SHOOTING)) return false;  // another finger is shooting
    if (canShooting) {
        // The target has to be chosen first, because shooting(nullptr) keeps whatever target is
        // set and a loaded guided volley needs one at once.
        setdefaultTarget();
        shooting(nullptr);
        changeSpeed();
    }
    addState(AIRSHIP_STATE_SHOOTING);
    return true;
}

void AirShip::onTouchMoved(Touch* touch, Event*) {
    // Dragging can carry the ship into another lane, so the target is chosen again on each move.
    if (canShooting) setdefaultTarget();
    Node* parent = getParent();
    Vec2 d = touch->getDelta();
    // Both points go through the parent's space so that the ship follows the finger even when the
    // parent is scaled or moved.
    if (parent)
        d = parent->convertToNodeSpace(touch->getLocation()) -
            parent->convertToNodeSpace(touch->getPreviousLocation());
    const float home = homeX();
    const float span = controller() ? controller()->driveSpan : 0.0f;
    const Rect visible = visibleRect();
    const Vec2 p = getPosition();
    // The step is shortened instead of refused, so the ship stops exactly at the limit: at x = 800
    // with home 836, a step of 60 becomes 36. The left limit is driveSpan further in, and without
    // a game layer the span is 0, which pins x to home.
    if (p.x + d.x > home) d.x = home - p.x;
    if (p.x + d.x < home - span) d.x = home - span - p.x;
    if (p.y + d.y > visible.getMaxY() - 250) d.y = visible.getMaxY() - 250 - p.y;
    if (p.y + d.y < 150) d.y = 150 - p.y;
    setPosition(p + d);
}

void AirShip::onTouchEnded(Touch*, Event*) {
    if (vehicleType == VehicleType::Tank) {
        // A landing still under way from an earlier release is stopped, otherwise two moves would
        // both set the position.
        stopActionByTag(ACTION_TAG_LAND);
        auto* land = Sequence::create(EaseBackIn::create(MoveTo::create(0.6f, Vec2(getPositionX(), 176))),
                                      ScaleTo::create(0.1f, 1.0f));
        land->setTag(ACTION_TAG_LAND);
        runAction(land);
    } else {
        runAction(ScaleTo::create(0.1f, 1.0f));
    }
    removeState(AIRSHIP_STATE_HOLD);
    unshooting();
    removeState(AIRSHIP_STATE_SHOOTING);
    stopChangeSpeed();
}

void AirShip::onTouchCancelled(Touch*, Event*) {
    removeState(AIRSHIP_STATE_HOLD);
    unshooting();
    removeState(AIRSHIP_STATE_SHOOTING);
    stopChangeSpeed();
}

// --- targets ---

// A target counts while it is in play: alive, not cleaned up, still on the board.
Enemy* AirShip::getTouchedTarget() const {
    Enemy* target = touchedTarget.get();
    return target && target->getParent() ? target : nullptr;
}
Enemy* AirShip::getLaneTarget() const {
    Enemy* target = laneTarget.get();
    return target && target->getParent() ? target : nullptr;
}

// The lane target wins over the touched one. This is why shooting() clears the lane target when it
// is given an enemy.
Enemy* AirShip::currentTarget() const {
    if (Enemy* lane = getLaneTarget()) return lane;
    return getTouchedTarget();
}

// With both targets gone a running fire loop goes on, but addBullet() returns without launching
// anything.
void AirShip::freeTarget() {
    touchedTarget.reset();
    laneTarget.reset();
}

// Matches lanes and targets by index and takes the enabled enemy whose band contains the ship. Any
// touched target is dropped, but the lane target is only replaced, never cleared, so between two
// bands the previous one stays. If bands overlap, the last match wins.
void AirShip::setdefaultTarget() {
    touchedTarget.reset();
    FlyGameLayer* layer = controller();
    if (!layer) return;
    const std::size_t n = std::min(layer->laneBands.size(), layer->targets.size());
    for (std::size_t i = 0; i < n; ++i) {
        Enemy* target = layer->targets[i];
        Node* band = layer->laneBands[i];
        if (!target || !band || !target->getParent()) continue;
        if (target->getIsEnable() && band->getBoundingBox().containsPoint(getPosition()))
            laneTarget.reset(target);
    }
}

// --- fire ---

void AirShip::shooting(Enemy* target) {
    idleSeconds = 0;
    if (target) {
        touchedTarget.reset(target);
        laneTarget.reset();
    }
    // Ordinary fire shoots at once and then after every fireInterval. The old loop is stopped
    // first, so repeated calls do not stack loops and raise the rate.
    if (!guidedLoaded) {
        stopActionByTag(ACTION_TAG_FIRE);
        auto* loop = Speed::create(RepeatForever::create(Sequence::create(call([this] { doShooting(); }),
                                                                          DelayTime::create(fireInterval))),
                                   1.0f);
        loop->setTag(ACTION_TAG_FIRE);
        runAction(loop);
    } else if (!guidedFiring) {
        fireGuidedBullet();
    }
}

// Stops only the repeating fire. A guided volley does not carry this tag and runs to its end, and
// a shell already waiting out its short launch delay still leaves.
void AirShip::unshooting() {
    stopActionByTag(ACTION_TAG_FIRE);
    removeState(AIRSHIP_STATE_SHOOTING);
    removeState(AIRSHIP_STATE_HOLD);
}

// One round of fire: turn the barrel, launch a moment later, and play the mascot and part
// animations. It is called by the loop started in shooting() and does nothing once the game is won
// or lost.
void AirShip::doShooting() {
    if (!canShooting) return;
    FlyGameLayer* layer = controller();
    if (layer && (layer->checkGameWin() || layer->checkGameLose())) return;
    updateBarrelRotationAndAction();
    Node* launcher = barrel ? static_cast<Node*>(barrel) : this;
    // The delay equals the 0.05 seconds of the barrel's turn, so that the shell leaves from the
    // turned muzzle.
    launcher->runAction(Sequence::create(DelayTime::create(0.05f), call([this] { addBullet(); })));
    tuppoPlayAction("tuppo_throw");
    auto playPart = [this](Node* part, const char* name) {
        auto it = animations.find(name);
        // An animation still playing is allowed to finish instead of being restarted or doubled by
        // the next shot.
        if (!part || it == animations.end() || part->getActionByTag(ACTION_TAG_PART_FIRE)) return;
        Action* fire = Animate::create(it->second);
        fire->setTag(ACTION_TAG_PART_FIRE);
        part->runAction(fire);
    };
    if (vehicleType == VehicleType::Submarine) playPart(getChildByTag(SHIP_TAG_PIPE), "ship_pipe");
    if (vehicleType == VehicleType::Tank) playPart(barrel, "tank_fire");
}

void AirShip::playFireSound() const {
    const char* sound = nullptr;
    switch (vehicleType) {
        case VehicleType::Submarine:
            sound = "flygame/s1/audio/s1_maapao.mp3";
            break;
        case VehicleType::Glider:
        case VehicleType::Car:
            sound = "flygame/audio/s2_tuporen.mp3";
            break;
        case VehicleType::Tank:
            sound = "flygame/audio/s5_feijidapao1.mp3";
            break;
        case VehicleType::Plane:
            sound = "flygame/audio/s5_feijidapao.mp3";
            break;
        case VehicleType::None:
            return;
    }
    AudioEngine::getInstance()->playEffect(sound, false, 1.0f, 0.0f, 1.0f);
}

// Without a barrel the ship's own position is used, converted through its parent. The result is in
// world space, so shells must convert it into the space of the layer they join.
Vec2 AirShip::muzzleWorld() const {
    Node* muzzle = barrel ? barrel->getChildByTag(kMuzzleTag) : nullptr;
    if (muzzle) return barrel->convertToWorldSpace(muzzle->getPosition());
    return getParent() ? getParent()->convertToWorldSpace(getPosition()) : getPosition();
}

// Picks one of three pictures at random for the current colour, with colour 1 when there is no
// app. Colour 2 and a draw of 0 give "paodan_0201.png". The result is null if that frame is not
// loaded, and both shell creators then return null.
SpriteFrame* AirShip::drawShellFrame() {
    GameApp* app = GameApp::getInstance();
    const int colour = app ? app->getButtleType() : 1;
    char name[32];
    std::snprintf(name, sizeof(name), "%s%02d%02d%s", "paodan_", colour, static_cast<int>(lrand48() % 3) + 1,
                  ".png");
    SpriteFrame* frame = frameNamed(name);
    shellFrame = frame;
    return frame;
}

AirShipBullet* AirShip::createBullet() {
    SpriteFrame* frame = drawShellFrame();
    if (!frame) return nullptr;
    AirShipBullet* shell = AirShipBullet::createWithFrame(frame);
    if (shell) shell->setTarget(currentTarget());
    return shell;
}

AirShipGuidedBullet* AirShip::createGuidedBullet() {
    SpriteFrame* frame = drawShellFrame();
    if (!frame) return nullptr;
    AirShipGuidedBullet* shell = AirShipGuidedBullet::createWithFrame(frame);
    if (shell) shell->setTarget(currentTarget());
    return shell;
}

void AirShip::addBullet() {
    // Checked again because the target may have gone during the launch delay.
    if (!currentTarget()) return;
    if (shellSwitcher) shellSwitcher->changeBulletNumUI(1, false);
    playFireSound();
    FlyGameLayer* layer = controller();
    AirShipBullet* shell = layer ? createBullet() : nullptr;
    if (!shell) return;
    // Shells are children of the layer, not of the ship, so they do not follow the ship's later
    // movement.
    shell->setPosition(layer->convertToNodeSpace(muzzleWorld()));
    shell->setScale(2.0f);
    layer->addChild(shell, 9);
    if (muzzleFlash) muzzleFlash->resetSystem();
    if (layer->model) layer->model->addLevelButtle(1);
}

void AirShip::addGuidedBullet() {
    // Once the target is gone the remaining shots of the volley do nothing, while the closing step
    // of the volley still runs.
    if (!currentTarget()) return;
    playFireSound();
    FlyGameLayer* layer = controller();
    AirShipGuidedBullet* shell = layer ? createGuidedBullet() : nullptr;
    if (!shell) return;
    shell->setPosition(layer->convertToNodeSpace(muzzleWorld()));
    shell->setScale(2.0f);
    layer->addChild(shell, 9);
    if (layer->model) layer->model->addLevelButtle(1);
}

// Pauses the game and fires one shell per point of the target's full hit points, not of those it
// has left. With 3 points the shells leave at about 0, 0.05 and 0.1 seconds, and the end step
// follows at 0.65.
void AirShip::fireGuidedBullet() {
    Enemy* target = currentTarget();
    if (!target) return;  // stays loaded
    guidedFiring = true;
    if (FlyGameLayer* layer = controller()) layer->pauseGame();
    std::vector<FiniteTimeAction*> volley;
    for (int i = 0; i < target->getFullHp(); ++i) {
        volley.push_back(call([this] { addGuidedBullet(); }));
        volley.push_back(DelayTime::create(0.05f));
    }
    volley.push_back(DelayTime::create(0.5f));
    volley.push_back(call([this] { fireGuideBulletEnd(); }));
    runAction(Sequence::create(volley));
}

void AirShip::fireGuideBulletEnd() {
    if (FlyGameLayer* layer = controller()) layer->resumeGame();
    // Clearing both flags makes the next shooting() call start ordinary fire again.
    guidedFiring = guidedLoaded = false;
}

// Turns a direction into a rotation for a barrel that points left at 0, with clockwise positive.
// Direction (-1, 1) has angle 135 and gives 45, tilting up; (-1, -1) has angle -135 and gives -45.
// A zero vector is treated as (1, 0), which gives 0.
float AirShip::barrelRotationFor(const Vec2& direction) {
    Vec2 d = direction.length() == 0.0f ? Vec2(1, 0) : direction.getNormalized();
    const float a = std::atan2(d.y, d.x) * 57.29578f;
    if (a > 0) return 180.0f - a;
    if (a < 0) return -(a + 180.0f);
    return 0.0f;
}

void AirShip::updateBarrelRotationAndAction() {
    Enemy* target = currentTarget();
    if (!target || !barrel) return;
    const Vec2 world = target->getParent()->convertToWorldSpace(target->getPosition());
    // Target and barrel must be in the same space before subtracting, so the target goes from its
    // parent's space to world and then into the ship's.
    const float r = barrelRotationFor(convertToNodeSpace(world) - barrel->getPosition());
    // For a target outside the visible area the barrel keeps its present angle.
    if (visibleRect().containsPoint(world)) barrel->runAction(RotateTo::create(0.05f, r));
}

// --- speed coupling ---

float AirShip::speedForDistance(float home, float x, float driveSpan) {
    const float distance = std::floor(home - x);
    if (driveSpan <= 0.0f) return 4.0f;
    const float v = 2.0f * distance / (driveSpan / 5.0f) + 4.0f;
    return v > 11.0f ? 11.0f : v;
}

// Samples the position ten times a second. Stopping the old sampler avoids duplicates, and
// stopping the drift keeps it from pulling against the finger or ending the new sampler.
void AirShip::changeSpeed() {
    stopActionByTag(ACTION_TAG_SAMPLER);
    stopActionByTag(ACTION_TAG_DRIFT);
    auto* sampler = Speed::create(RepeatForever::create(Sequence::create(
                                      call([this] { changeSpeedHandler(); }), DelayTime::create(0.1f))),
                                  1.0f);
    sampler->setTag(ACTION_TAG_SAMPLER);
    runAction(sampler);
}

void AirShip::changeSpeedHandler() {
    FlyGameLayer* layer = controller();
    const float v = speedForDistance(homeX(), getPositionX(), layer ? layer->driveSpan : 0.0f);
    if (layer) layer->changeSpeed(v);
    myChangeSpeed(v);
}

void AirShip::myChangeSpeed(float v) {
    // The layer receives the full speed, but the parts get a whole factor of at most 3: 2.5
    // becomes 2, and anything from 3 up becomes 3.
    const int w = static_cast<int>(v > 3.0f ? 3.0f : v);
    for (Node* part : speedParts()) {
        part->runAction(call([this, part, w] { addSpeedhander(part, w); }));
    }
}

// Sets the pace of a part's idle loop; parts without one are ignored. For the submarine, factor 3
// also adds one bubble effect, and factor 1 removes it after 0.2 seconds.
void AirShip::addSpeedhander(Node* part, int factor) {
    auto* idle = part ? dynamic_cast<Speed*>(part->getActionByTag(ACTION_TAG_IDLE)) : nullptr;
    if (!idle) return;
    idle->setSpeed(static_cast<float>(factor));
    if (factor == 1) {
        runAction(Sequence::create(DelayTime::create(0.2f),
                                   call([this] { removeChildByTag(SHIP_TAG_SPEEDUP, true); })));
    } else if (factor == 3 && vehicleType == VehicleType::Submarine && !getChildByTag(SHIP_TAG_SPEEDUP)) {
        if (ParticleSystem* bubbles = ParticleSystem::create("flygame/pao1.plist")) {
            bubbles->setPosition(Vec2(636, 146));
            addChild(bubbles, 3, SHIP_TAG_SPEEDUP);
        }
    }
}

// Glides home over 30 seconds. The sampler keeps running meanwhile, so the speed falls as the
// distance shrinks.
void AirShip::stopChangeSpeed() {
    stopActionByTag(ACTION_TAG_DRIFT);
    auto* drift = Speed::create(Sequence::create(MoveTo::create(30.0f, Vec2(homeX(), getPositionY())),
                                                 call([this] { stopActionByTag(ACTION_TAG_SAMPLER); }),
                                                 call([this] { UnChangeSpeed(); })),
                                1.0f);
    drift->setTag(ACTION_TAG_DRIFT);
    runAction(drift);
}

void AirShip::UnChangeSpeed() {
    if (FlyGameLayer* layer = controller()) layer->changeSpeed(1.0f);
    addSpeed(1.0f);
}

// Winds the parts down in steps of 3, 2 and 1. With x = 1 the factor drops to 2 after 0.8 seconds
// and to 1 after 1.2.
void AirShip::addSpeed(float x) {
    for (Node* part : speedParts()) {
        part->runAction(
            Sequence::create(call([this, part] { addSpeedhander(part, 3); }), DelayTime::create(0.8f * x),
                             call([this, part] { addSpeedhander(part, 2); }), DelayTime::create(0.4f * x),
                             call([this, part] { addSpeedhander(part, 1); })));
    }
}

// --- mascot ---

void AirShip::tuppoPlayAction(const std::string& name) {
    // A busy mascot ignores new requests. A throw lasts 4 x 0.1 = 0.4 seconds but shots come every
    // 0.3, so the second shot of a burst finds it still throwing.
    if (!mascot || mascot->getNumberOfRunningActions() > 0) return;
    auto animation = [this](const char* key) -> Animation* {
        auto it = animations.find(key);
        return it == animations.end() ? nullptr : it->second;
    };
    Animation* chosen = nullptr;
    unsigned int times = 1;
    if (name == "tuppo_hang") {
        chosen = animation(lrand48() % 2 == 0 ? "tuppo_hang1" : "tuppo_hang2");
    } else if (name == "tuppo_throw") {
        chosen = animation("tuppo_throw");
    } else if (name == "tuppo_win" || name == "tuppo_fail") {
        chosen = animation(name.c_str());
        // Two frames of 0.15 seconds played five times last 1.5 seconds.
        times = 5;
    }
    if (!chosen) return;
    if (times == 1) {
        mascot->runAction(Animate::create(chosen));
    } else {
        mascot->runAction(Repeat::create(Animate::create(chosen), times));
    }
}

void AirShip::chickTuppoHang(float) {
    // Called once a second: four ticks raise the counter to 4 and the fifth plays an idle
    // animation. shooting() sets the counter back to 0, which puts the next one off.
    if (idleSeconds == 4) {
        tuppoPlayAction("tuppo_hang");
        idleSeconds = 0;
    } else {
        idleSeconds += 1;
    }
}
