#pragma once

#include "engine/physics/PhysicsJoint.h"

namespace eng {

// Keeps two body points (in each body's own coordinates) at a fixed
// distance, initially the distance when made. Distance 0 pulls B's point
// onto A's: a snap onto a place.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                           const Vec2& anchorB);

    float getDistance() const;
    void setDistance(float distance);

private:
    PhysicsJointDistance() = default;
};

}  // namespace eng
