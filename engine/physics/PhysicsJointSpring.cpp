/*
 * Builds a damped spring between two bodies and exposes its rest length, stiffness and damping.
 * The accessors rely on construct having adopted a constraint, and the setters ignore values that
 * are not finite.
 */
#include "engine/physics/PhysicsJointSpring.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <new>

#include "engine/physics/PhysicsBody.h"

namespace eng {

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                                  const Vec2& anchorB, float stiffness, float damping) {
    if (!validBodies(a, b, "spring")) return nullptr;
    if (!std::isfinite(stiffness) || !std::isfinite(damping)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointSpring();
    if (!joint) return nullptr;
    // The anchors are body-local, so both are brought into world space to measure the gap between
    // them. Using that gap as the rest length means the spring starts without pull.
    Vec2 worldA = a->local2World(anchorA), worldB = b->local2World(anchorB);
    joint->adopt(a, b,
                 cpDampedSpringNew(a->cp(), b->cp(), cpv(anchorA.x, anchorA.y), cpv(anchorB.x, anchorB.y),
                                   worldA.distance(worldB), stiffness, damping));
    joint->autorelease();
    return joint;
}

float PhysicsJointSpring::getRestLength() const {
    return static_cast<float>(cpDampedSpringGetRestLength(_constraint));
}

// The spring pulls or pushes towards this length. With rest length 50, stiffness 20 and the
// anchors 60 apart, the pull before damping is 20 * 10 = 200.
void PhysicsJointSpring::setRestLength(float length) {
    if (std::isfinite(length) && length >= 0.0f) cpDampedSpringSetRestLength(_constraint, length);
}

float PhysicsJointSpring::getStiffness() const {
    return static_cast<float>(cpDampedSpringGetStiffness(_constraint));
}

void PhysicsJointSpring::setStiffness(float stiffness) {
    if (std::isfinite(stiffness)) cpDampedSpringSetStiffness(_constraint, stiffness);
}

float PhysicsJointSpring::getDamping() const {
    return static_cast<float>(cpDampedSpringGetDamping(_constraint));
}

void PhysicsJointSpring::setDamping(float damping) {
    if (std::isfinite(damping)) cpDampedSpringSetDamping(_constraint, damping);
}

}  // namespace eng
