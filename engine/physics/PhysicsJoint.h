#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

struct cpConstraint;

namespace eng {

class PhysicsBody;
class PhysicsWorld;

// A constraint between two bodies. Made by a subclass's construct(), then
// given to PhysicsWorld::addJoint, which keeps it until removeJoint /
// removeAllJoints or until one of its bodies leaves the world.
class PhysicsJoint : public Ref {
public:
    ~PhysicsJoint() override;

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    // The largest force the joint may use (PHYSICS_INFINITY by default).
    void setMaxForce(float force);
    float getMaxForce() const;
    // How much of the joint's error is left after one second (0..1; the
    // default 0.0018 closes about a tenth of a gap each 1/60 s frame). A drag
    // that must stay under the finger wants it near 0.
    void setErrorBias(float bias);
    float getErrorBias() const;
    // The fastest the joint may close its error, in pixels per second
    // (PHYSICS_INFINITY by default).
    void setMaxBias(float speed);
    float getMaxBias() const;
    // Whether the two bodies still collide with each other (off by default).
    void setCollisionEnable(bool enable);
    bool isCollisionEnabled() const;

    void removeFormWorld();

    cpConstraint* cp() const { return _constraint; }

protected:
    PhysicsJoint() = default;
    // Both bodies must exist and differ.
    static bool validBodies(PhysicsBody* a, PhysicsBody* b, const char* kind);
    void adopt(PhysicsBody* a, PhysicsBody* b, cpConstraint* constraint);

    cpConstraint* _constraint = nullptr;
    RefPtr<PhysicsBody> _bodyA;
    RefPtr<PhysicsBody> _bodyB;

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    int _tag = 0;
};

}  // namespace eng
