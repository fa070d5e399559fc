#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

struct cpBody;
struct cpShape;
struct cpSpace;

namespace eng {

class PhysicsBody;

// Infinite mass or moment (a body that nothing can move or turn).
constexpr float PHYSICS_INFINITY = std::numeric_limits<float>::infinity();

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;

    constexpr PhysicsMaterial() = default;
    constexpr PhysicsMaterial(float density_, float restitution_, float friction_)
        : density(density_), restitution(restitution_), friction(friction_) {}
};

// What bodies get when nobody names a material.
constexpr PhysicsMaterial PHYSICSSHAPE_MATERIAL_DEFAULT{0.1f, 0.5f, 0.5f};

// One piece of a body's outline, in the body's own coordinates (origin = the
// body's position, which is its node's position). Edge shapes (segments,
// edge boxes) have no area and belong on static bodies.
//
// Collision filtering (group and bit masks) is per shape; the body setters
// apply to all of a body's shapes. Two shapes collide when
//   - both have the same group > 0 (always), or
//   - they do not share a negative group, and each one's category bits meet
//     the other's collision bits.
// Contact-test bits are kept for contact listeners.
class PhysicsShape : public Ref {
public:
    enum class Type { CIRCLE, BOX, POLYGON, EDGE_SEGMENT, EDGE_BOX };

    static PhysicsShape* createCircle(float radius,
                                      const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsShape* createBox(const Size& size,
                                   const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                   const Vec2& offset = Vec2::ZERO);
    // Any point cloud; the shape is its convex hull. Null (and a log line)
    // when fewer than three usable points or no area remain.
    static PhysicsShape* createPolygon(const Vec2* points, int count,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       const Vec2& offset = Vec2::ZERO);
    // Whether createPolygon would accept these points (no log line).
    static bool isUsablePolygon(const Vec2* points, int count);
    static PhysicsShape* createEdgeSegment(const Vec2& a, const Vec2& b,
                                           const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                           float border = 1.0f);
    // The four sides of a size x size box centred on offset; border = edge thickness.
    static PhysicsShape* createEdgeBox(const Size& size,
                                       const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                       float border = 1.0f, const Vec2& offset = Vec2::ZERO);

    ~PhysicsShape() override;

    Type getType() const { return _type; }
    PhysicsBody* getBody() const { return _body; }
    bool isEdge() const { return _type == Type::EDGE_SEGMENT || _type == Type::EDGE_BOX; }

    float getArea() const { return _area; }
    // density x area unless set.
    float getMass() const { return _mass; }
    void setMass(float mass);
    // About the body's origin, for the shape's mass.
    float getMoment() const { return _moment; }
    const PhysicsMaterial& getMaterial() const { return _material; }
    void setDensity(float density);
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    const Vec2& getSurfaceVelocity() const { return _surfaceVelocity; }
    void setSensor(bool sensor);
    bool isSensor() const { return _sensor; }
    void setCollisionType(uintptr_t type);

    // Outline points in body space (circle: centre; edges: segment ends in pairs).
    const std::vector<Vec2>& getPoints() const { return _points; }
    float getRadius() const { return _radius; }
    // Centre of the shape's area in body space.
    Vec2 getCenter() const;

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    int getGroup() const { return _group; }
    void setGroup(int group) { _group = group; }
    uint32_t getCategoryBitmask() const { return _categoryBitmask; }
    void setCategoryBitmask(uint32_t mask) { _categoryBitmask = mask; }
    uint32_t getContactTestBitmask() const { return _contactTestBitmask; }
    void setContactTestBitmask(uint32_t mask) { _contactTestBitmask = mask; }
    uint32_t getCollisionBitmask() const { return _collisionBitmask; }
    void setCollisionBitmask(uint32_t mask) { _collisionBitmask = mask; }

    // Whether these two shapes make contact (the rule above).
    static bool shouldCollide(const PhysicsShape& a, const PhysicsShape& b);
    // Whether their contact is reported to a contact listener.
    static bool shouldReport(const PhysicsShape& a, const PhysicsShape& b);

private:
    friend class PhysicsBody;
    friend class PhysicsWorld;

    PhysicsShape() = default;
    // Counter-clockwise convex hull and its area; false when unusable.
    static bool hullOf(const Vec2* points, int count, const Vec2& offset, std::vector<Vec2>& hull,
                       float& area);
    void computeMassAndMoment();
    // Chipmunk shapes live only while the shape is on a body.
    void materialize(cpBody* body);
    void dematerialize();
    void addToSpace(cpSpace* space);
    void removeFromSpace(cpSpace* space);
    void applyMaterial();

    Type _type = Type::BOX;
    PhysicsBody* _body = nullptr;
    std::vector<Vec2> _points;
    float _radius = 0.0f;
    float _area = 0.0f;
    float _mass = 0.0f;
    float _moment = 0.0f;
    bool _massSet = false;
    PhysicsMaterial _material;
    Vec2 _surfaceVelocity;
    bool _sensor = false;
    uintptr_t _collisionType = 0;

    int _tag = 0;
    int _group = 0;
    uint32_t _categoryBitmask = 0xFFFFFFFFu;
    uint32_t _contactTestBitmask = 0;
    uint32_t _collisionBitmask = 0xFFFFFFFFu;

    std::vector<cpShape*> _cpShapes;
};

}  // namespace eng
