#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/core/Node.h"
#include "engine/physics/PhysicsShape.h"

struct cpBody;

namespace eng {

class PhysicsJoint;
class PhysicsWorld;

// A rigid body living on a node as the component "physicsBody":
//   auto* body = PhysicsBody::createBox(size);
//   body->attachTo(sprite);
// The body's position is its node's position in world (scene) space and its
// rotation the node's (degrees, clockwise). Node setters move the body; each
// world step moves the nodes of dynamic bodies. The body joins the world of
// its node's scene when the node enters the stage and leaves it (with its
// joints) when the node leaves, so removing a node removes its body.
class PhysicsBody : public NodeComponent {
public:
    static constexpr const char* COMPONENT_NAME = "physicsBody";

    // No shape: mass 1, and no rotation, until shapes or values are given.
    static PhysicsBody* create();
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius,
                                     const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size,
                                  const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    // Edge bodies are static.
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeBox(const Size& size,
                                      const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      float border = 1.0f, const Vec2& offset = Vec2::ZERO);

    // The body on a node, or null.
    static PhysicsBody* getBody(const Node* node);
    // Puts the body on the node (replacing one it had).
    void attachTo(Node* node);
    Node* getNode() const { return _node; }
    PhysicsWorld* getWorld() const { return _world; }
    // Leaves the world (joints too); the node keeps the body.
    void removeFromWorld();

    ~PhysicsBody() override;

    // --- shapes ---
    PhysicsShape* addShape(PhysicsShape* shape);
    void removeShape(PhysicsShape* shape);
    void removeAllShapes();
    const std::vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getFirstShape() const { return _shapes.empty() ? nullptr : _shapes.front(); }

    // --- kind ---
    void setDynamic(bool dynamic);
    bool isDynamic() const { return _dynamic; }
    void setRotationEnable(bool enable);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setGravityEnable(bool enable) { _gravityEnabled = enable; }
    bool isGravityEnabled() const { return _gravityEnabled; }

    // --- identity and filtering (applied to every shape, also ones added later) ---
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    int getGroup() const { return _group; }
    void setGroup(int group);
    uint32_t getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(uint32_t mask);
    uint32_t getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(uint32_t mask);
    uint32_t getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(uint32_t mask);

    // --- mass ---
    // Sum of the shapes' masses unless set. Moments follow a set mass in proportion.
    float getMass() const { return _mass; }
    void setMass(float mass);
    float getMoment() const { return _moment; }
    // PHYSICS_INFINITY: the body never turns.
    void setMoment(float moment);

    // --- motion (world space; angles in degrees, clockwise like nodes) ---
    Vec2 getPosition() const;
    void setPosition(const Vec2& position);
    float getRotation() const;
    void setRotation(float degrees);
    Vec2 getVelocity() const;
    void setVelocity(const Vec2& velocity);
    float getAngularVelocity() const;
    void setAngularVelocity(float radiansPerSecond);
    // Velocity lost per second: each step scales it by exp(-damping * dt).
    float getLinearDamping() const { return _linearDamping; }
    void setLinearDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    void setAngularDamping(float damping);
    void applyImpulse(const Vec2& impulse, const Vec2& worldPoint);
    void applyImpulse(const Vec2& impulse) { applyImpulse(impulse, getPosition()); }
    void applyForce(const Vec2& force);
    void resetForces();
    // Body space <-> world space.
    Vec2 local2World(const Vec2& point) const;
    Vec2 world2Local(const Vec2& point) const;

    // The joints this body takes part in (while in a world).
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }

    // --- NodeComponent ---
    void onAttach(Node* owner) override;
    void onDetach() override;
    void onOwnerEnter() override;
    void onOwnerExit() override;
    void onOwnerTransformSet() override;

    cpBody* cp() const { return _cpBody; }

private:
    friend class PhysicsShape;
    friend class PhysicsWorld;
    friend class PhysicsJoint;

    PhysicsBody();
    bool init(float mass, float moment);
    static PhysicsBody* withShape(PhysicsShape* shape, bool dynamic);
    void updateMassAndMoment();
    void applyFilterTo(PhysicsShape* shape) const;
    // Node -> body.
    void syncFromNode();
    // Body -> node (after a step).
    void syncToNode();
    void joinWorldOfNode();

    cpBody* _cpBody = nullptr;
    Node* _node = nullptr;
    PhysicsWorld* _world = nullptr;
    std::vector<PhysicsShape*> _shapes;
    std::vector<PhysicsJoint*> _joints;

    bool _dynamic = true;
    bool _rotationEnabled = true;
    bool _gravityEnabled = true;
    bool _writingNode = false;

    int _tag = 0;
    int _group = 0;
    uint32_t _categoryBitmask = 0xFFFFFFFFu;
    uint32_t _contactTestBitmask = 0;
    uint32_t _collisionBitmask = 0xFFFFFFFFu;

    float _mass = 1.0f;
    float _moment = PHYSICS_INFINITY;
    bool _massSet = false;
    bool _momentSet = false;
    float _linearDamping = 0.0f;
    float _angularDamping = 0.0f;
};

}  // namespace eng
