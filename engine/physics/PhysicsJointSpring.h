#pragma once

#include "engine/physics/PhysicsJoint.h"

namespace eng {

// A damped spring between two body points (each in its body's own
// coordinates); its rest length starts as the distance when made.
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchorA,
                                         const Vec2& anchorB, float stiffness, float damping);

    float getRestLength() const;
    void setRestLength(float length);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

private:
    PhysicsJointSpring() = default;
};

}  // namespace eng
