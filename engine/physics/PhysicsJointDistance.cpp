/*
 * Builds a Chipmunk pin joint between two bodies and exposes its length. construct always adopts a
 * constraint before returning a joint, so the accessors use it unchecked.
 */
#include "engine/physics/PhysicsJointDistance.h"

#include <chipmunk/chipmunk.h>

#include <cmath>
#include <new>

#include "engine/physics/PhysicsBody.h"

namespace eng {

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                                      const Vec2& anchorB) {
    if (!validBodies(a, b, "distance")) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointDistance();
    if (!joint) return nullptr;
    // Chipmunk measures the starting length itself: unrotated bodies at (0, 0) and (30, 40) with
    // zero anchors get 50.
    joint->adopt(a, b, cpPinJointNew(a->cp(), b->cp(), cpv(anchorA.x, anchorA.y), cpv(anchorB.x, anchorB.y)));
    joint->autorelease();
    return joint;
}

float PhysicsJointDistance::getDistance() const {
    return static_cast<float>(cpPinJointGetDist(_constraint));
}

void PhysicsJointDistance::setDistance(float distance) {
    if (std::isfinite(distance) && distance >= 0.0f) cpPinJointSetDist(_constraint, distance);
}

}  // namespace eng
