/*
 * Owns one Chipmunk constraint and holds references to the two bodies it links. A subclass checks
 * the bodies with validBodies, builds the constraint and hands it to adopt; after that the setters
 * tune it, ignoring values out of range. Without a constraint the setters do nothing and the
 * getters return 0 or false.
 */
#include "engine/physics/PhysicsJoint.h"

#include <chipmunk/chipmunk.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {

// A constraint freed while still in its space would be used by the next step, so it is taken out
// first. The bodies are released last because the constraint points at their cpBody objects.
PhysicsJoint::~PhysicsJoint() {
    if (_constraint) {
        if (cpConstraintGetSpace(_constraint))
            cpSpaceRemoveConstraint(cpConstraintGetSpace(_constraint), _constraint);
        cpConstraintFree(_constraint);
    }
    _bodyA = nullptr;
    _bodyB = nullptr;
}

bool PhysicsJoint::validBodies(PhysicsBody* a, PhysicsBody* b, const char* kind) {
    if (a && b && a != b) return true;
    log("physics: invalid %s joint: it needs two different bodies", kind);
    return false;
}

// Takes ownership of the constraint, which must not be null, as it is used here unchecked.
void PhysicsJoint::adopt(PhysicsBody* a, PhysicsBody* b, cpConstraint* constraint) {
    _bodyA = a;
    _bodyB = b;
    _constraint = constraint;
    cpConstraintSetUserData(constraint, this);
    // Joined bodies do not collide with each other unless asked.
    cpConstraintSetCollideBodies(constraint, cpFalse);
}

void PhysicsJoint::setMaxForce(float force) {
    if (_constraint && !std::isnan(force) && force >= 0.0f) cpConstraintSetMaxForce(_constraint, force);
}

float PhysicsJoint::getMaxForce() const {
    return _constraint ? static_cast<float>(cpConstraintGetMaxForce(_constraint)) : 0.0f;
}

void PhysicsJoint::setErrorBias(float bias) {
    // NaN fails both comparisons, so it needs no test of its own.
    if (_constraint && bias >= 0.0f && bias <= 1.0f) cpConstraintSetErrorBias(_constraint, bias);
}

float PhysicsJoint::getErrorBias() const {
    return _constraint ? static_cast<float>(cpConstraintGetErrorBias(_constraint)) : 0.0f;
}

void PhysicsJoint::setMaxBias(float speed) {
    if (_constraint && !std::isnan(speed) && speed >= 0.0f) cpConstraintSetMaxBias(_constraint, speed);
}

float PhysicsJoint::getMaxBias() const {
    return _constraint ? static_cast<float>(cpConstraintGetMaxBias(_constraint)) : 0.0f;
}

void PhysicsJoint::setCollisionEnable(bool enable) {
    if (_constraint) cpConstraintSetCollideBodies(_constraint, enable);
}

bool PhysicsJoint::isCollisionEnabled() const {
    return _constraint && cpConstraintGetCollideBodies(_constraint);
}

void PhysicsJoint::removeFormWorld() {
    if (_world) _world->removeJoint(this);
}

}  // namespace eng
