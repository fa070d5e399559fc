#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Value.h"

namespace eng {

class PhysicsBody;

// Body outlines drawn in PhysicsEditor (its Chipmunk property-list export),
// kept by name in one shared cache:
//   root "metadata" { "format": 1 } and "bodies" { name: body };
//   body: "anchorpoint" "{x,y}" (the sprite's anchor, 0..1) and "fixtures";
//   fixture: "mass", "friction", "elasticity", "surface_velocity" "{x,y}",
//   "layers", "group", "collision_type", "isSensor", "fixture_type" =
//   "POLYGON" with "polygons" (lists of "{x,y}" points) or "CIRCLE" with
//   "circle" { "radius", "position" "{x,y}" }.
// Points are in sprite pixels relative to the anchor point, y up, which is
// where the body's origin (its node's position) lies.
//
// A new body gets one shape per polygon (or circle), the fixture's mass
// spread over its polygons by area, its friction, elasticity, surface
// velocity, sensor flag and collision type. "layers" becomes the category
// and collision bits (0 = all); a nonzero "group" keeps the fixtures of that
// group apart, as in Chipmunk (our group -|group|). Mass and moment are
// the sums over the shapes.
//
// A file that is not exactly this shape (missing keys, wrong types, bad
// points, a polygon without area, absurd sizes) adds nothing and logs one line.
class PhysicsShapeCache {
public:
    static PhysicsShapeCache* getInstance();
    static void destroyInstance();

    // Adds every body of the file (an asset path); true also when it was added before.
    bool addShapesWithFile(const std::string& plist);
    // The same from bytes in memory, registered under `key`.
    bool addShapesWithData(const char* bytes, std::size_t size, const std::string& key);
    void removeShapesWithFile(const std::string& plist);
    void removeAllShapes();

    bool hasBody(const std::string& name) const { return _bodies.count(name) != 0; }
    std::size_t getBodyCount() const { return _bodies.size(); }
    // A new dynamic body with the named outline, or null (one log line) when unknown.
    PhysicsBody* createBodyWithName(const std::string& name) const;
    // The sprite anchor the outline was drawn for ((0.5, 0.5) when unknown).
    Vec2 getAnchorPoint(const std::string& name) const;

private:
    struct Fixture {
        bool circle = false;
        float mass = 0.0f;
        float friction = 0.0f;
        float elasticity = 0.0f;
        Vec2 surfaceVelocity;
        uint32_t layers = 0;
        int group = 0;
        uintptr_t collisionType = 0;
        bool sensor = false;
        std::vector<std::vector<Vec2>> polygons;
        float radius = 0.0f;
        Vec2 position;
    };
    struct BodyDef {
        Vec2 anchorPoint{0.5f, 0.5f};
        std::vector<Fixture> fixtures;
    };

    PhysicsShapeCache() = default;
    bool parse(const ValueMap& root, std::unordered_map<std::string, BodyDef>& out, std::string& error) const;
    bool parseFixture(const ValueMap& map, Fixture& out, std::string& error) const;

    std::unordered_map<std::string, BodyDef> _bodies;
    // Body names by the file that brought them.
    std::unordered_map<std::string, std::vector<std::string>> _files;
};

}  // namespace eng
