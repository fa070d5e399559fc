/*
 * Builds a Chipmunk pivot joint from a world point or from two body-local anchors.
 */
#include "engine/physics/PhysicsJointPin.h"

#include <chipmunk/chipmunk.h>

#include <new>

#include "engine/physics/PhysicsBody.h"

namespace eng {

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    // Checked before the other overload checks again, because world2Local is called on both
    // bodies. For pivot (10, 0) and unrotated bodies at (0, 0) and (30, 0), the anchors are (10,
    // 0) and (-20, 0).
    if (!validBodies(a, b, "pin")) return nullptr;
    return construct(a, b, a->world2Local(pivot), b->world2Local(pivot));
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                            const Vec2& anchorB) {
    if (!validBodies(a, b, "pin")) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointPin();
    if (!joint) return nullptr;
    joint->adopt(a, b,
                 cpPivotJointNew2(a->cp(), b->cp(), cpv(anchorA.x, anchorA.y), cpv(anchorB.x, anchorB.y)));
    joint->autorelease();
    return joint;
}

}  // namespace eng
