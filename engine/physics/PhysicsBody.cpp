/*
 * Ties a Chipmunk body to a scene node. Node changes reach the body through onOwnerTransformSet
 * and syncFromNode; syncToNode writes a dynamic body's motion back, with _writingNode stopping the
 * echo. Shape, mass and rotation changes meet in updateMassAndMoment, which decides what Chipmunk
 * gets. The body joins a world when its node runs and leaves it on exit, detach or destruction.
 * Bodies must come from the factories, since methods such as setPosition use _cpBody unchecked and
 * init is what makes it.
 */
#include "engine/physics/PhysicsBody.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

namespace {

cpVect cpv(const Vec2& v) {
    return cpVect{v.x, v.y};
}
Vec2 toVec2(const cpVect& v) {
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}
bool finite(const Vec2& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Sum of the ancestors' rotations: node rotation in world terms.
float parentRotation(const Node* node) {
    // The node's own rotation is left out. With a parent at 30 and a grandparent at 15 this gives
    // 45: a node at 10 has its body at 55, and syncToNode takes the 45 off again.
    float total = 0.0f;
    for (const Node* p = node->getParent(); p; p = p->getParent()) total += p->getRotation();
    return total;
}

// Gravity (unless disabled), forces, then the body's own damping.
void updateVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
    auto* owner = static_cast<PhysicsBody*>(cpBodyGetUserData(body));
    cpBodyUpdateVelocity(body, owner && !owner->isGravityEnabled() ? cpvzero : gravity, damping, dt);
    if (!owner) return;
    if (owner->getLinearDamping() > 0.0f) {
        // The exponential makes the loss independent of step size: damping 1 keeps about 0.983 of
        // the speed over 1/60 s, and two half steps multiply to the same factor.
        cpBodySetVelocity(body, cpvmult(cpBodyGetVelocity(body), std::exp(-owner->getLinearDamping() * dt)));
    }
    if (owner->getAngularDamping() > 0.0f) {
        cpBodySetAngularVelocity(body,
                                 cpBodyGetAngularVelocity(body) * std::exp(-owner->getAngularDamping() * dt));
    }
}

}  // namespace

PhysicsBody::PhysicsBody() = default;

// The world is left first, while the shapes and _cpBody still exist. Shapes go before cpBodyFree
// because they were materialized on that body. Someone else may still hold a shape, so its _body
// is cleared before our reference is dropped.
PhysicsBody::~PhysicsBody() {
    removeFromWorld();
    for (PhysicsShape* shape : _shapes) {
        shape->dematerialize();
        shape->_body = nullptr;
        shape->release();
    }
    _shapes.clear();
    if (_cpBody) cpBodyFree(_cpBody);
}

// An out-of-range value counts as not set and is derived from the shapes instead; create() relies
// on this by passing -1 for both. An infinite moment is accepted, an infinite mass is not.
bool PhysicsBody::init(float mass, float moment) {
    _cpBody = cpBodyNew(1.0, INFINITY);
    if (!_cpBody) return false;
    cpBodySetUserData(_cpBody, this);
    cpBodySetVelocityUpdateFunc(_cpBody, updateVelocity);
    if (std::isfinite(mass) && mass > 0.0f) {
        _mass = mass;
        _massSet = true;
    }
    if (moment >= 0.0f && !std::isnan(moment)) {
        _moment = moment;
        _momentSet = true;
    }
    updateMassAndMoment();
    return true;
}

PhysicsBody* PhysicsBody::create() {
    auto* body = new (std::nothrow) PhysicsBody();
    if (body && body->init(-1.0f, -1.0f)) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

PhysicsBody* PhysicsBody::create(float mass, float moment) {
    auto* body = new (std::nothrow) PhysicsBody();
    if (body && body->init(mass, moment)) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

// A null shape gives a null body, so the create functions pass a failed shape on as null. The
// result is autoreleased: retain it to keep it.
PhysicsBody* PhysicsBody::withShape(PhysicsShape* shape, bool dynamic) {
    if (!shape) return nullptr;
    PhysicsBody* body = create();
    if (!body) return nullptr;
    body->setDynamic(dynamic);
    body->addShape(shape);
    return body;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    return withShape(PhysicsShape::createCircle(radius, material, offset), true);
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    return withShape(PhysicsShape::createBox(size, material, offset), true);
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                        const Vec2& offset) {
    return withShape(PhysicsShape::createPolygon(points, count, material, offset), true);
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                            float border) {
    return withShape(PhysicsShape::createEdgeSegment(a, b, material, border), false);
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                        const Vec2& offset) {
    return withShape(PhysicsShape::createEdgeBox(size, material, border, offset), false);
}

PhysicsBody* PhysicsBody::getBody(const Node* node) {
    return node ? dynamic_cast<PhysicsBody*>(node->getComponent(COMPONENT_NAME)) : nullptr;
}

void PhysicsBody::attachTo(Node* node) {
    if (node) node->addComponent(this, COMPONENT_NAME);
}

void PhysicsBody::removeFromWorld() {
    if (_world) _world->removeBody(this);
}

// --- shapes ---

void PhysicsBody::applyFilterTo(PhysicsShape* shape) const {
    shape->_group = _group;
    shape->_categoryBitmask = _categoryBitmask;
    shape->_contactTestBitmask = _contactTestBitmask;
    shape->_collisionBitmask = _collisionBitmask;
}

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape) {
    // A shape belongs to one body at a time; one that already has a body, even this one, is
    // refused with null.
    if (!shape || shape->_body) return nullptr;
    shape->retain();
    shape->_body = this;
    // The body's filter overwrites whatever the shape had, so a mask meant for one shape must be
    // set after adding it.
    applyFilterTo(shape);
    _shapes.push_back(shape);
    shape->materialize(_cpBody);
    if (_world) shape->addToSpace(_world->cp());
    updateMassAndMoment();
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape) {
    auto found = std::find(_shapes.begin(), _shapes.end(), shape);
    if (found == _shapes.end()) return;
    // The shape leaves the list before the mass update, so the sums no longer count it. The
    // release comes last because it may destroy the shape.
    _shapes.erase(found);
    shape->dematerialize();
    shape->_body = nullptr;
    updateMassAndMoment();
    shape->release();
}

void PhysicsBody::removeAllShapes() {
    while (!_shapes.empty()) removeShape(_shapes.back());
}

// --- kind ---

void PhysicsBody::setDynamic(bool dynamic) {
    if (_dynamic == dynamic) return;
    _dynamic = dynamic;
    cpBodySetType(_cpBody, dynamic ? CP_BODY_TYPE_DYNAMIC : CP_BODY_TYPE_STATIC);
    if (!dynamic) cpBodySetVelocity(_cpBody, cpvzero);
    // Chipmunk recomputes mass from shape densities on the switch; ours wins.
    updateMassAndMoment();
}

// Only the moment handed to Chipmunk becomes infinite; _moment keeps its value, so enabling
// rotation again restores it. While off, syncToNode leaves the node's rotation alone.
void PhysicsBody::setRotationEnable(bool enable) {
    _rotationEnabled = enable;
    updateMassAndMoment();
}

// Explicit values win over the sums from the shapes. A derived moment is scaled to the mass in
// use: shapes of mass 2 and 4 with moments 10 and 20, under a set mass of 12, give 30 * (12 / 6) =
// 60. With no shapes, an unset mass is 1 and an unset moment infinite.
void PhysicsBody::updateMassAndMoment() {
    float shapeMass = 0.0f, shapeMoment = 0.0f;
    for (const PhysicsShape* shape : _shapes) {
        shapeMass += shape->_mass;
        shapeMoment += shape->_moment;
    }
    if (!_massSet) _mass = shapeMass > 0.0f ? shapeMass : 1.0f;
    if (!_momentSet) {
        if (shapeMoment > 0.0f && shapeMass > 0.0f) {
            _moment = shapeMoment * (_mass / shapeMass);
        } else {
            _moment = PHYSICS_INFINITY;
        }
    }
    // Chipmunk refuses a mass on a static body. The fields above are kept current all the same, so
    // setDynamic(true) can hand them over.
    if (!_dynamic || !_cpBody) return;
    // Vanishing values (a sliver of a polygon) would blow the solver up.
    const float kSmallest = 1.0e-6f;
    cpBodySetMass(_cpBody, std::max(_mass, kSmallest));
    float moment = _moment > 0.0f ? std::max(_moment, kSmallest) : PHYSICS_INFINITY;
    cpBodySetMoment(_cpBody, _rotationEnabled ? moment : INFINITY);
}

void PhysicsBody::setMass(float mass) {
    if (!std::isfinite(mass) || mass <= 0.0f) {
        log("physics: invalid body mass %g ignored", static_cast<double>(mass));
        return;
    }
    _mass = mass;
    _massSet = true;
    updateMassAndMoment();
}

void PhysicsBody::setMoment(float moment) {
    if (std::isnan(moment) || moment <= 0.0f) {
        log("physics: invalid body moment %g ignored", static_cast<double>(moment));
        return;
    }
    _moment = moment;
    _momentSet = true;
    updateMassAndMoment();
}

// --- filtering ---

void PhysicsBody::setGroup(int group) {
    _group = group;
    for (PhysicsShape* shape : _shapes) shape->_group = group;
}

void PhysicsBody::setCategoryBitmask(uint32_t mask) {
    _categoryBitmask = mask;
    for (PhysicsShape* shape : _shapes) shape->_categoryBitmask = mask;
}

void PhysicsBody::setContactTestBitmask(uint32_t mask) {
    _contactTestBitmask = mask;
    for (PhysicsShape* shape : _shapes) shape->_contactTestBitmask = mask;
}

void PhysicsBody::setCollisionBitmask(uint32_t mask) {
    _collisionBitmask = mask;
    for (PhysicsShape* shape : _shapes) shape->_collisionBitmask = mask;
}

// --- motion ---

Vec2 PhysicsBody::getPosition() const {
    return toVec2(cpBodyGetPosition(_cpBody));
}

void PhysicsBody::setPosition(const Vec2& position) {
    if (!finite(position)) return;
    cpBodySetPosition(_cpBody, cpv(position));
    // Point queries before the next step must see the body where it now is.
    if (_world) cpSpaceReindexShapesForBody(_world->cp(), _cpBody);
}

// Chipmunk angles are radians growing counterclockwise, node rotations degrees growing clockwise,
// hence the sign change here and in setRotation. An angle of pi/2 reads as -90.
float PhysicsBody::getRotation() const {
    return -radiansToDegrees(static_cast<float>(cpBodyGetAngle(_cpBody)));
}

void PhysicsBody::setRotation(float degrees) {
    if (!std::isfinite(degrees)) return;
    cpBodySetAngle(_cpBody, -degreesToRadians(degrees));
    // cpSpaceStep does not refresh the index of static shapes, so without this a turned static
    // body would go on colliding in its old pose.
    if (_world) cpSpaceReindexShapesForBody(_world->cp(), _cpBody);
}

Vec2 PhysicsBody::getVelocity() const {
    return toVec2(cpBodyGetVelocity(_cpBody));
}

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (_dynamic && finite(velocity)) cpBodySetVelocity(_cpBody, cpv(velocity));
}

// Passed through unconverted: radians per second with Chipmunk's sign, so a positive value makes
// getRotation fall.
float PhysicsBody::getAngularVelocity() const {
    return static_cast<float>(cpBodyGetAngularVelocity(_cpBody));
}

void PhysicsBody::setAngularVelocity(float radiansPerSecond) {
    if (_dynamic && std::isfinite(radiansPerSecond)) cpBodySetAngularVelocity(_cpBody, radiansPerSecond);
}

void PhysicsBody::setLinearDamping(float damping) {
    if (std::isfinite(damping)) _linearDamping = std::max(damping, 0.0f);
}

void PhysicsBody::setAngularDamping(float damping) {
    if (std::isfinite(damping)) _angularDamping = std::max(damping, 0.0f);
}

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& worldPoint) {
    if (_dynamic && finite(impulse) && finite(worldPoint)) {
        cpBodyApplyImpulseAtWorldPoint(_cpBody, cpv(impulse), cpv(worldPoint));
    }
}

// Chipmunk clears forces after each velocity update, so a lasting push has to be applied again for
// every step.
void PhysicsBody::applyForce(const Vec2& force) {
    if (_dynamic && finite(force))
        cpBodyApplyForceAtWorldPoint(_cpBody, cpv(force), cpBodyGetPosition(_cpBody));
}

void PhysicsBody::resetForces() {
    cpBodySetForce(_cpBody, cpvzero);
    cpBodySetTorque(_cpBody, 0.0);
}

Vec2 PhysicsBody::local2World(const Vec2& point) const {
    return toVec2(cpBodyLocalToWorld(_cpBody, cpv(point)));
}

Vec2 PhysicsBody::world2Local(const Vec2& point) const {
    return toVec2(cpBodyWorldToLocal(_cpBody, cpv(point)));
}

// --- node sync ---

void PhysicsBody::syncFromNode() {
    if (!_node) return;
    Node* parent = _node->getParent();
    Vec2 world = parent ? parent->convertToWorldSpace(_node->getPosition()) : _node->getPosition();
    setPosition(world);
    setRotation(_node->getRotation() + parentRotation(_node));
}

void PhysicsBody::syncToNode() {
    if (!_node || !_dynamic) return;
    Vec2 world = getPosition();
    Node* parent = _node->getParent();
    // Setting the node's position can call back into onOwnerTransformSet. Without the flag,
    // syncFromNode would then put the node's old rotation into the body before getRotation below
    // reads the new one, and the step's turn would be lost.
    _writingNode = true;
    _node->setPosition(parent ? parent->convertToNodeSpace(world) : world);
    if (_rotationEnabled) _node->setRotation(getRotation() - parentRotation(_node));
    _writingNode = false;
}

// Nothing happens when the node has no world or the body is already in it. Otherwise the old world
// is left before the new one is joined.
void PhysicsBody::joinWorldOfNode() {
    PhysicsWorld* world = PhysicsWorld::getWorld(_node);
    if (world && world != _world) {
        removeFromWorld();
        world->addBody(this);
    }
}

// The body takes the node's place before joining, so it does not enter the world at a stale
// position. If the node is not running yet, onOwnerEnter joins later.
void PhysicsBody::onAttach(Node* owner) {
    _node = owner;
    syncFromNode();
    if (_node && _node->isRunning()) joinWorldOfNode();
}

void PhysicsBody::onDetach() {
    removeFromWorld();
    _node = nullptr;
}

void PhysicsBody::onOwnerEnter() {
    syncFromNode();
    joinWorldOfNode();
}

void PhysicsBody::onOwnerExit() {
    removeFromWorld();
}

void PhysicsBody::onOwnerTransformSet() {
    if (!_writingNode) syncFromNode();
}

}  // namespace eng
