#pragma once

#include "engine/physics/PhysicsJoint.h"

namespace eng {

// Holds a point of body B on a point of body A: drag a body by pinning it
// to a static anchor that follows the finger. With a max force the pull is
// bounded, so the body trails a fast finger instead of jumping.
class PhysicsJointPin : public PhysicsJoint {
public:
    // Pinned at a world point (both bodies at their current places).
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    // Pinned at a point given in each body's own coordinates.
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                      const Vec2& anchorB);

private:
    PhysicsJointPin() = default;
};

}  // namespace eng
