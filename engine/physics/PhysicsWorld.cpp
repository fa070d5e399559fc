/*
 * Steps a Chipmunk space and keeps its bodies and joints, each held by one retain, together with
 * the nodes they move. A step runs the sub-steps first, then writes the bodies back to their
 * nodes, then hands out the contacts that the begin call-back queued, so the listener runs with
 * the space unlocked. _stepping marks the time the space is locked, and bodies and joints are
 * neither added nor removed meanwhile. A joint needs both its bodies in the world and leaves
 * before either of them does.
 */
#include "engine/physics/PhysicsWorld.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"

namespace eng {

namespace {

// Shared by startStepping and stopStepping: with different keys the schedule could not be
// cancelled.
const char* const kStepKey = "eng.physicsWorld.step";

}  // namespace

// Chipmunk's C call-backs, with access to the world's insides.
struct PhysicsWorldCallbacks {
    // Runs inside cpSpaceStep when two shapes start touching, so a pair is queued here and
    // reported later by dispatchContacts. Returning false makes Chipmunk ignore the pair until the
    // shapes separate.
    static cpBool begin(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
        CP_ARBITER_GET_SHAPES(arbiter, a, b);
        auto* shapeA = static_cast<PhysicsShape*>(cpShapeGetUserData(a));
        auto* shapeB = static_cast<PhysicsShape*>(cpShapeGetUserData(b));
        if (!shapeA || !shapeB) return cpTrue;
        auto* world = static_cast<PhysicsWorld*>(data);
        // Reporting and colliding are separate tests: a pair may be reported and still pass
        // through each other. The retains keep both shapes valid until dispatchContacts or the
        // destructor releases them.
        if (world->_contactBegin && PhysicsShape::shouldReport(*shapeA, *shapeB)) {
            shapeA->retain();
            shapeB->retain();
            world->_pendingContacts.emplace_back(shapeA, shapeB);
        }
        return PhysicsShape::shouldCollide(*shapeA, *shapeB) ? cpTrue : cpFalse;
    }

    // Masks may change while shapes touch: check again before solving.
    static cpBool preSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer) {
        CP_ARBITER_GET_SHAPES(arbiter, a, b);
        auto* shapeA = static_cast<PhysicsShape*>(cpShapeGetUserData(a));
        auto* shapeB = static_cast<PhysicsShape*>(cpShapeGetUserData(b));
        if (!shapeA || !shapeB) return cpTrue;
        return PhysicsShape::shouldCollide(*shapeA, *shapeB) ? cpTrue : cpFalse;
    }

    static void pointQuery(cpShape* shape, cpVect, cpFloat, cpVect, void* data) {
        auto* found = static_cast<std::vector<PhysicsShape*>*>(data);
        auto* owner = static_cast<PhysicsShape*>(cpShapeGetUserData(shape));
        // An edge box is four Chipmunk shapes but one of ours.
        if (owner && std::find(found->begin(), found->end(), owner) == found->end()) found->push_back(owner);
    }
};

PhysicsWorld* PhysicsWorld::create() {
    auto* world = new (std::nothrow) PhysicsWorld();
    if (world && world->init()) {
        world->autorelease();
        return world;
    }
    // Null when the allocation failed, which delete accepts. After a failed init the destructor
    // finds no joints, no bodies and a null _space.
    delete world;
    return nullptr;
}

bool PhysicsWorld::init() {
    _space = cpSpaceNew();
    if (!_space) return false;
    cpSpaceSetUserData(_space, this);
    cpSpaceSetGravity(_space, cpv(_gravity.x, _gravity.y));
    cpSpaceSetIterations(_space, 10);
    // The default handler serves the collision types that have no handler of their own. Its
    // userData comes back as the data argument of begin, which is how a static function finds this
    // world.
    cpCollisionHandler* handler = cpSpaceAddDefaultCollisionHandler(_space);
    handler->beginFunc = PhysicsWorldCallbacks::begin;
    handler->preSolveFunc = PhysicsWorldCallbacks::preSolve;
    handler->userData = this;
    return true;
}

// Joints go before the bodies they point to, and the space goes last because the removals still
// use it. Contacts queued but not yet dispatched give back their retains here.
PhysicsWorld::~PhysicsWorld() {
    removeAllJoints();
    removeAllBodies();
    for (auto& pair : _pendingContacts) {
        pair.first->release();
        pair.second->release();
    }
    if (_space) cpSpaceFree(_space);
}

PhysicsWorld* PhysicsWorld::attachTo(Node* scene) {
    if (!scene) return nullptr;
    if (auto* existing = dynamic_cast<PhysicsWorld*>(scene->getComponent(COMPONENT_NAME))) return existing;
    PhysicsWorld* world = create();
    if (world) scene->addComponent(world, COMPONENT_NAME);
    return world;
}

// The root is whatever node has no parent, so in a tree not yet added to a scene the search ends
// at the top of that tree.
PhysicsWorld* PhysicsWorld::getWorld(const Node* node) {
    if (!node) return nullptr;
    const Node* root = node;
    while (root->getParent()) root = root->getParent();
    return dynamic_cast<PhysicsWorld*>(root->getComponent(COMPONENT_NAME));
}

// --- simulation ---

void PhysicsWorld::setGravity(const Vec2& gravity) {
    // One NaN or infinite component would spread into the velocity of the bodies, so such a vector
    // leaves the old gravity in place.
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y)) return;
    _gravity = gravity;
    cpSpaceSetGravity(_space, cpv(gravity.x, gravity.y));
}

void PhysicsWorld::setSpeed(float speed) {
    // A negative speed becomes 0, which makes step return before it reaches Chipmunk; NaN and
    // infinity leave the old speed.
    if (std::isfinite(speed)) _speed = std::max(speed, 0.0f);
}

void PhysicsWorld::setSubsteps(int substeps) {
    // At least 1, because step divides by it.
    _substeps = std::clamp(substeps, 1, 64);
}

void PhysicsWorld::setIterations(int iterations) {
    cpSpaceSetIterations(_space, std::clamp(iterations, 1, 1000));
}

int PhysicsWorld::getIterations() const {
    return cpSpaceGetIterations(_space);
}

// Acts at once when the owner is running. Otherwise the flag is just stored, and startStepping
// reads it when the owner enters.
void PhysicsWorld::setAutoStep(bool autoStep) {
    if (_autoStep == autoStep) return;
    _autoStep = autoStep;
    if (!autoStep) {
        stopStepping();
    } else if (_owner && _owner->isRunning()) {
        startStepping();
    }
}

void PhysicsWorld::step(float dt) {
    // With nothing to advance, here or at speed 0 below, nodes are not moved and contacts are not
    // dispatched either.
    if (_stepping || !std::isfinite(dt) || dt <= 0.0f) return;
    const double total = static_cast<double>(dt) * _speed;
    if (total <= 0.0) return;
    // For example, a dt of 1/60 s at speed 1 with 4 sub-steps gives four Chipmunk steps of about
    // 4.17 ms.
    const double sub = total / _substeps;
    _stepping = true;
    for (int i = 0; i < _substeps; ++i) cpSpaceStep(_space, sub);
    _stepping = false;

    // Moving a node may run game code (transform hooks); keep the bodies alive meanwhile.
    std::vector<PhysicsBody*> bodies = _bodies;
    for (PhysicsBody* body : bodies) body->retain();
    for (PhysicsBody* body : bodies) {
        // The hook of an earlier node may have taken this body out of the world; the copied list
        // still holds it, so its world is asked again.
        if (body->_world == this) body->syncToNode();
    }
    for (PhysicsBody* body : bodies) body->release();
    dispatchContacts();
}

void PhysicsWorld::dispatchContacts() {
    if (_pendingContacts.empty()) return;
    // Moved out first, so a step started by the listener fills a fresh list and does not disturb
    // this loop.
    auto contacts = std::move(_pendingContacts);
    _pendingContacts.clear();
    for (auto& pair : contacts) {
        PhysicsBody* a = pair.first->getBody();
        PhysicsBody* b = pair.second->getBody();
        // Asked again for each pair, since an earlier call of the listener may have removed a body
        // or replaced the listener. The releases below happen either way.
        if (_contactBegin && a && b && a->getWorld() == this && b->getWorld() == this) {
            _contactBegin(*pair.first, *pair.second);
        }
        pair.first->release();
        pair.second->release();
    }
}

// --- bodies ---

bool PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body) return false;
    if (body->_world == this) return true;
    // Chipmunk does not allow additions to a space during cpSpaceStep.
    if (_stepping) {
        log("physics: cannot add a body during a step");
        return false;
    }
    if (body->_world) body->removeFromWorld();
    body->retain();
    _bodies.push_back(body);
    body->_world = this;
    cpSpaceAddBody(_space, body->_cpBody);
    for (PhysicsShape* shape : body->_shapes) shape->addToSpace(_space);
    return true;
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->_world != this || _stepping) return;
    // A copy, because removeJoint erases from body->_joints through detachJoint.
    std::vector<PhysicsJoint*> joints = body->_joints;
    for (PhysicsJoint* joint : joints) removeJoint(joint);
    for (PhysicsShape* shape : body->_shapes) shape->removeFromSpace(_space);
    cpSpaceRemoveBody(_space, body->_cpBody);
    body->_world = nullptr;
    // The find cannot miss: _world is set to this world just when the body enters _bodies. The
    // release comes last because it may destroy the body.
    _bodies.erase(std::find(_bodies.begin(), _bodies.end(), body));
    body->release();
}

void PhysicsWorld::removeBody(int tag) {
    if (PhysicsBody* body = getBody(tag)) removeBody(body);
}

// The _stepping test also ends the loop: removeBody does nothing during a step, so the list would
// never shrink.
void PhysicsWorld::removeAllBodies() {
    while (!_bodies.empty() && !_stepping) removeBody(_bodies.back());
}

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) return body;
    }
    return nullptr;
}

// --- joints ---

bool PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (!joint) return false;
    // A joint is not moved between worlds: one that is already here counts as added and gets no
    // second retain, one held elsewhere is refused.
    if (joint->_world) return joint->_world == this;
    if (!joint->_bodyA || !joint->_bodyB || joint->_bodyA->_world != this || joint->_bodyB->_world != this) {
        log("physics: cannot add a joint whose bodies are not both in the world");
        return false;
    }
    if (_stepping) return false;
    joint->retain();
    joint->_world = this;
    _joints.push_back(joint);
    // Both bodies list the joint so that removeBody can find it from either end.
    joint->_bodyA->_joints.push_back(joint);
    joint->_bodyB->_joints.push_back(joint);
    cpSpaceAddConstraint(_space, joint->_constraint);
    return true;
}

void PhysicsWorld::detachJoint(PhysicsJoint* joint) {
    for (PhysicsBody* body : {joint->_bodyA, joint->_bodyB}) {
        auto& list = body->_joints;
        list.erase(std::remove(list.begin(), list.end(), joint), list.end());
    }
    _joints.erase(std::find(_joints.begin(), _joints.end(), joint));
}

// Works in the reverse order of addJoint, with the release last because it may destroy the joint.
void PhysicsWorld::removeJoint(PhysicsJoint* joint) {
    if (!joint || joint->_world != this || _stepping) return;
    cpSpaceRemoveConstraint(_space, joint->_constraint);
    detachJoint(joint);
    joint->_world = nullptr;
    joint->release();
}

void PhysicsWorld::removeAllJoints() {
    while (!_joints.empty() && !_stepping) removeJoint(_joints.back());
}

// --- queries ---

std::vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) {
    std::vector<PhysicsShape*> found;
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return found;
    // A distance of 0 keeps the shapes the point lies inside, and CP_SHAPE_FILTER_ALL leaves none
    // out by category or mask. The space is locked during the query, so the call-back just
    // collects.
    cpSpacePointQuery(_space, cpv(point.x, point.y), 0.0, CP_SHAPE_FILTER_ALL,
                      PhysicsWorldCallbacks::pointQuery, &found);
    return found;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) {
    std::vector<PhysicsShape*> found = getShapes(point);
    // The first one Chipmunk reported, which says nothing about which is drawn on top.
    return found.empty() ? nullptr : found.front();
}

void PhysicsWorld::queryPoint(const std::function<bool(PhysicsWorld&, PhysicsShape&)>& func,
                              const Vec2& point) {
    if (!func) return;
    std::vector<PhysicsShape*> found = getShapes(point);
    // func may remove bodies, so the shapes are retained before the first call. Once func returns
    // false the loop goes on just to release the rest.
    for (PhysicsShape* shape : found) shape->retain();
    bool going = true;
    for (PhysicsShape* shape : found) {
        if (going && shape->getBody() && shape->getBody()->getWorld() == this) going = func(*this, *shape);
        shape->release();
    }
}

// --- NodeComponent ---

void PhysicsWorld::startStepping() {
    if (!_owner || !_autoStep) return;
    _owner->schedule([this](float dt) { step(dt); }, 0.0f, kStepKey);
}

void PhysicsWorld::stopStepping() {
    if (_owner) _owner->unschedule(kStepKey);
}

// Looks at the children and below, not at the node itself. A body without a world joins if its
// node is running, and takes its node's place first so that it does not start from a stale
// position.
void PhysicsWorld::addBodiesOfTree(Node* node) {
    for (Node* child : node->getChildren()) {
        PhysicsBody* body = PhysicsBody::getBody(child);
        if (body && child->isRunning() && !body->getWorld()) {
            body->syncFromNode();
            addBody(body);
        }
        addBodiesOfTree(child);
    }
}

void PhysicsWorld::onAttach(Node* owner) {
    _owner = owner;
    // A running owner gets its stepping and bodies here; for one that is not yet running,
    // onOwnerEnter starts the stepping.
    if (owner && owner->isRunning()) {
        startStepping();
        addBodiesOfTree(owner);
    }
}

void PhysicsWorld::onDetach() {
    // Needs _owner to cancel the schedule, so _owner is cleared last.
    stopStepping();
    removeAllJoints();
    removeAllBodies();
    _owner = nullptr;
}

void PhysicsWorld::onOwnerEnter() {
    startStepping();
}

void PhysicsWorld::onOwnerExit() {
    // Cancels just the schedule; onOwnerEnter sets it again.
    stopStepping();
}

}  // namespace eng
