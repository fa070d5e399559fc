#pragma once

#include <functional>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/core/Node.h"

struct cpSpace;

namespace eng {

class PhysicsBody;
class PhysicsJoint;
class PhysicsShape;

// The physics of one scene, living on the scene as the component
// "physicsWorld":
//   auto* world = PhysicsWorld::attachTo(scene);
// While the scene runs, the world steps once per frame on the Director's
// clock (frame dt x speed, split into getSubsteps() equal sub-steps), then
// moves the nodes of its dynamic bodies. Bodies of nodes in the scene join
// it by themselves (see PhysicsBody). Coordinates are world (scene) space.
class PhysicsWorld : public NodeComponent {
public:
    static constexpr const char* COMPONENT_NAME = "physicsWorld";

    // A world of its own (for tools and benchmarks: add bodies and step by hand).
    static PhysicsWorld* create();
    // Gives the scene (any root node) a world, or returns the one it has.
    static PhysicsWorld* attachTo(Node* scene);
    // The world of the scene the node belongs to (found at its root), or null.
    static PhysicsWorld* getWorld(const Node* node);

    ~PhysicsWorld() override;

    // --- simulation ---
    void setGravity(const Vec2& gravity);
    const Vec2& getGravity() const { return _gravity; }
    // Time scale of the simulation (1: real time, 0: frozen).
    void setSpeed(float speed);
    float getSpeed() const { return _speed; }
    void setSubsteps(int substeps);
    int getSubsteps() const { return _substeps; }
    // Solver iterations per sub-step.
    void setIterations(int iterations);
    int getIterations() const;
    // Off: the world does not step with the frames (call step yourself).
    void setAutoStep(bool autoStep);
    bool isAutoStep() const { return _autoStep; }
    // Advances by dt x speed in sub-steps, then moves the bodies' nodes.
    void step(float dt);

    // --- bodies ---
    // Bodies normally join through their nodes; this is for bodies without one.
    bool addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    void removeBody(int tag);
    void removeAllBodies();
    const std::vector<PhysicsBody*>& getAllBodies() const { return _bodies; }
    // The first body with the tag, or null.
    PhysicsBody* getBody(int tag) const;

    // --- joints ---
    // Both bodies must be in this world. The world keeps the joint.
    bool addJoint(PhysicsJoint* joint);
    void removeJoint(PhysicsJoint* joint);
    void removeAllJoints();
    const std::vector<PhysicsJoint*>& getAllJoints() const { return _joints; }

    // --- queries ---
    // Calls func for every shape containing the point (world space) until it returns false.
    void queryPoint(const std::function<bool(PhysicsWorld&, PhysicsShape&)>& func, const Vec2& point);
    std::vector<PhysicsShape*> getShapes(const Vec2& point);
    PhysicsShape* getShape(const Vec2& point);

    // --- contacts ---
    // Told after each frame's step about shape pairs that began touching and
    // whose contact-test bits ask for it (see PhysicsShape::shouldReport).
    // Bodies may be removed from inside the listener.
    using ContactListener = std::function<void(PhysicsShape& a, PhysicsShape& b)>;
    void setContactBeginListener(ContactListener listener) { _contactBegin = std::move(listener); }

    // --- NodeComponent ---
    void onAttach(Node* owner) override;
    void onDetach() override;
    void onOwnerEnter() override;
    void onOwnerExit() override;

    cpSpace* cp() const { return _space; }

private:
    PhysicsWorld() = default;
    bool init();
    void startStepping();
    void stopStepping();
    void addBodiesOfTree(Node* node);
    void detachJoint(PhysicsJoint* joint);
    void dispatchContacts();
    friend struct PhysicsWorldCallbacks;

    cpSpace* _space = nullptr;
    Node* _owner = nullptr;
    Vec2 _gravity{0.0f, -980.0f};
    float _speed = 1.0f;
    int _substeps = 4;
    bool _autoStep = true;
    bool _stepping = false;

    std::vector<PhysicsBody*> _bodies;
    std::vector<PhysicsJoint*> _joints;

    ContactListener _contactBegin;
    // Pairs that began touching during the current step; bodies retained.
    std::vector<std::pair<PhysicsShape*, PhysicsShape*>> _pendingContacts;
};

}  // namespace eng
