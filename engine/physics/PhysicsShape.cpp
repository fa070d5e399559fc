/*
 * Builds collision outlines with their mass and moment, and mirrors them into Chipmunk shapes on
 * demand. The create functions check their input, store points, radius and area in body
 * coordinates, and return an object that has no cpShape yet. materialize makes the cpShapes for a
 * given cpBody, addToSpace and removeFromSpace move them in and out of a space, and dematerialize
 * frees them, so materialize has to come before addToSpace. Setters for contact properties store
 * the value first and then push it to whatever cpShapes exist, which lets them work both before
 * and after materialize.
 */
#include "engine/physics/PhysicsShape.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/physics/PhysicsBody.h"

namespace eng {

namespace {

// Far beyond any screen; keeps the solver's numbers sane for hostile input.
constexpr float kMaxCoordinate = 1.0e7f;

// The bound is on the magnitude and inclusive: -1.0e7 passes, while NaN and infinity fail. Radii
// and borders go through it as well as coordinates.
bool usable(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxCoordinate;
}
bool usable(const Vec2& v) {
    return usable(v.x) && usable(v.y);
}

cpVect cpv(const Vec2& v) {
    return cpVect{v.x, v.y};
}

// The caller gets an object it does not own and has to retain it to keep it.
PhysicsShape* finish(PhysicsShape* shape) {
    shape->autorelease();
    return shape;
}

}  // namespace

// The cpShapes carry a pointer to this object as user data, so they must not outlive it.
PhysicsShape::~PhysicsShape() {
    dematerialize();
}

PhysicsShape* PhysicsShape::createCircle(float radius, const PhysicsMaterial& material, const Vec2& offset) {
    if (!usable(radius) || radius <= 0.0f || !usable(offset)) {
        log("physics: invalid circle radius %g", static_cast<double>(radius));
        return nullptr;
    }
    auto* shape = new (std::nothrow) PhysicsShape();
    if (!shape) return nullptr;
    shape->_type = Type::CIRCLE;
    // A circle stores one point, its centre; computeMassAndMoment and materialize read _points[0]
    // without checking for it.
    shape->_points = {offset};
    shape->_radius = radius;
    shape->_area = kPi * radius * radius;
    shape->_material = material;
    // Has to follow the assignments above, because it reads type, points, radius, area and
    // density.
    shape->computeMassAndMoment();
    return finish(shape);
}

// A box is built as the hull of its four corners, so it passes the polygon checks: a zero width
// leaves no area and gives null. The offset is already in the corners, hence Vec2::ZERO in the
// call. Relabelling the result as BOX afterwards is harmless, since mass, moment and cpShape are
// worked out alike for both types.
PhysicsShape* PhysicsShape::createBox(const Size& size, const PhysicsMaterial& material, const Vec2& offset) {
    Vec2 half(size.width * 0.5f, size.height * 0.5f);
    Vec2 corners[4] = {offset + Vec2(-half.x, -half.y), offset + Vec2(half.x, -half.y),
                       offset + Vec2(half.x, half.y), offset + Vec2(-half.x, half.y)};
    PhysicsShape* shape = createPolygon(corners, 4, material, Vec2::ZERO);
    if (shape) shape->_type = Type::BOX;
    return shape;
}

// Writes hull and area on success alone; on false the caller's variables are untouched. The offset
// is added before the range check, so it is the final body-space point that has to be in range.
bool PhysicsShape::hullOf(const Vec2* points, int count, const Vec2& offset, std::vector<Vec2>& hull,
                          float& area) {
    if (!points || count < 3 || count > 4096 || !usable(offset)) return false;
    std::vector<Vec2> input;
    input.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Vec2 p = points[i] + offset;
        if (!usable(p)) return false;
        input.push_back(p);
    }
    // Monotone chain (Chipmunk's own hull misbehaves on degenerate input):
    // counter-clockwise, without repeated or collinear points.
    std::sort(input.begin(), input.end(),
              [](const Vec2& a, const Vec2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Compares neighbours in the sorted order and drops a point that matches the last kept one
    // within 0.001. Fewer than three survivors cannot enclose an area.
    input.erase(std::unique(input.begin(), input.end(),
                            [](const Vec2& a, const Vec2& b) { return a.fuzzyEquals(b, 1e-3f); }),
                input.end());
    if (input.size() < 3) return false;
    // Cross product of o->a and o->b: positive for a left turn, zero for collinear points. With o
    // (0,0), a (1,0), b (1,1) it is 1*1 - 0*1 = 1. Doubles are used because products of
    // coordinates near 1.0e7 exceed what a float holds exactly.
    auto turn = [](const Vec2& o, const Vec2& a, const Vec2& b) {
        return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
               (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
    };
    // Either pass below pushes a point at most once, so twice the input count is enough room for
    // both.
    std::vector<Vec2> out(2 * input.size());
    std::size_t k = 0;
    // Lower chain, left to right: a stored point is dropped as long as it does not make a left
    // turn towards the new one.
    for (std::size_t i = 0; i < input.size(); ++i) {
        while (k >= 2 && turn(out[k - 2], out[k - 1], input[i]) <= 0.0) --k;
        out[k++] = input[i];
    }
    // Upper chain, right to left, starting at the second-last point because the last one already
    // ends the lower chain. The bound lower = k + 1 stops the pops from eating into the finished
    // lower chain. For the corners of a 2 x 2 square the lower chain holds 3 points, and this pass
    // ends with k = 5, the fifth being the start point again.
    for (std::size_t i = input.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(out[k - 2], out[k - 1], input[i]) <= 0.0) --k;
        out[k++] = input[i];
    }
    out.resize(k > 0 ? k - 1 : 0);  // the last point repeats the first
    if (out.size() < 3) return false;
    // Shoelace sum, positive for counter-clockwise order. The square (0,0), (2,0), (2,2), (0,2)
    // gives 0 + 4 + 4 + 0 = 8, so its area is 4.
    double twiceArea = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const Vec2& a = out[i];
        const Vec2& b = out[(i + 1) % out.size()];
        twiceArea += static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
    }
    // A sliver below a hundredth of a square pixel is no outline.
    if (!(twiceArea > 0.02)) return false;
    hull = std::move(out);
    area = static_cast<float>(twiceArea * 0.5);
    return true;
}

// Runs the same hullOf as createPolygon with a zero offset, so both agree on what is acceptable;
// the shape cache uses it to refuse bad outlines while parsing.
bool PhysicsShape::isUsablePolygon(const Vec2* points, int count) {
    std::vector<Vec2> hull;
    float area = 0.0f;
    return hullOf(points, count, Vec2::ZERO, hull, area);
}

PhysicsShape* PhysicsShape::createPolygon(const Vec2* points, int count, const PhysicsMaterial& material,
                                          const Vec2& offset) {
    std::vector<Vec2> hull;
    float area = 0.0f;
    if (!hullOf(points, count, offset, hull, area)) {
        log("physics: invalid polygon (%d points, no usable area)", count);
        return nullptr;
    }
    auto* shape = new (std::nothrow) PhysicsShape();
    if (!shape) return nullptr;
    shape->_type = Type::POLYGON;
    shape->_points = std::move(hull);
    shape->_area = area;
    shape->_material = material;
    shape->computeMassAndMoment();
    return finish(shape);
}

PhysicsShape* PhysicsShape::createEdgeSegment(const Vec2& a, const Vec2& b, const PhysicsMaterial& material,
                                              float border) {
    if (!usable(a) || !usable(b) || !usable(border)) {
        log("physics: invalid edge segment");
        return nullptr;
    }
    auto* shape = new (std::nothrow) PhysicsShape();
    if (!shape) return nullptr;
    shape->_type = Type::EDGE_SEGMENT;
    shape->_points = {a, b};
    // The border is the full thickness and Chipmunk takes a radius, so a border of 1 becomes 0.5;
    // a negative border counts as 0. Area, mass and moment keep their zero defaults.
    shape->_radius = std::max(border, 0.0f) * 0.5f;
    shape->_material = material;
    return finish(shape);
}

PhysicsShape* PhysicsShape::createEdgeBox(const Size& size, const PhysicsMaterial& material, float border,
                                          const Vec2& offset) {
    if (!usable(size.width) || !usable(size.height) || !usable(offset) || !usable(border)) {
        log("physics: invalid edge box");
        return nullptr;
    }
    auto* shape = new (std::nothrow) PhysicsShape();
    if (!shape) return nullptr;
    shape->_type = Type::EDGE_BOX;
    Vec2 half(size.width * 0.5f, size.height * 0.5f);
    Vec2 c[4] = {offset + Vec2(-half.x, -half.y), offset + Vec2(half.x, -half.y),
                 offset + Vec2(half.x, half.y), offset + Vec2(-half.x, half.y)};
    // Stores the sides as start and end pairs, 0-1, 1-2, 2-3, 3-0, which makes eight points.
    // materialize steps through them two at a time.
    for (int i = 0; i < 4; ++i) {
        shape->_points.push_back(c[i]);
        shape->_points.push_back(c[(i + 1) % 4]);
    }
    shape->_radius = std::max(border, 0.0f) * 0.5f;
    shape->_material = material;
    return finish(shape);
}

Vec2 PhysicsShape::getCenter() const {
    if (_points.empty()) return Vec2::ZERO;
    if (_type == Type::CIRCLE) return _points[0];
    // The centroid is weighted by area; a plain average of the corners would drift towards the
    // side with more vertices.
    if (_type == Type::BOX || _type == Type::POLYGON) {
        std::vector<cpVect> verts;
        for (const Vec2& p : _points) verts.push_back(cpv(p));
        cpVect c = cpCentroidForPoly(static_cast<int>(verts.size()), verts.data());
        return Vec2(static_cast<float>(c.x), static_cast<float>(c.y));
    }
    // Edges use the mean of their end points. In an edge box each corner occurs twice, so the mean
    // is still the box centre.
    Vec2 sum;
    for (const Vec2& p : _points) sum += p;
    return sum / static_cast<float>(_points.size());
}

// Density counts as long as no mass was set explicitly: a 10 x 10 box at density 0.1 gets mass 10.
// Both ways out notify the body, if there is one, so its totals can follow the change.
void PhysicsShape::computeMassAndMoment() {
    if (!_massSet) _mass = std::max(_material.density, 0.0f) * _area;
    if (!(_mass > 0.0f) || !std::isfinite(_mass)) {
        _mass = _massSet ? _mass : 0.0f;
        _moment = 0.0f;
        if (_body) _body->updateMassAndMoment();
        return;
    }
    if (_type == Type::CIRCLE) {
        const Vec2& c = _points[0];
        // Solid disc about its own centre plus the shift to the body's origin. Mass 2, radius 2
        // and centre (3,0) give 2 * (2 + 9) = 22.
        _moment = _mass * (_radius * _radius * 0.5f + c.lengthSquared());
    } else if (_type == Type::BOX || _type == Type::POLYGON) {
        // Solid polygon about the body's origin.
        double num = 0.0, den = 0.0;
        // Sums over the triangles that the origin forms with each side. A 2 x 2 square centred on
        // the origin has cross 2 and dot sum 4 per side, so num is 32, den is 8 and the moment is
        // mass * 32 / 48, two thirds of the mass.
        for (std::size_t i = 0; i < _points.size(); ++i) {
            const Vec2& a = _points[i];
            const Vec2& b = _points[(i + 1) % _points.size()];
            double cross = static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x;
            num += cross * (a.dot(a) + a.dot(b) + b.dot(b));
            den += cross;
        }
        _moment = den != 0.0 ? static_cast<float>(_mass * num / (6.0 * den)) : 0.0f;
    } else {
        _moment = 0.0f;
    }
    if (_body) _body->updateMassAndMoment();
}

// Negative and non-finite values are ignored and the old mass stays. An accepted value, zero
// included, overrides density until setDensity is called.
void PhysicsShape::setMass(float mass) {
    if (!std::isfinite(mass) || mass < 0.0f) return;
    _massSet = true;
    _mass = mass;
    computeMassAndMoment();
}

// Discards an explicit mass, so the shape goes back to density times area.
void PhysicsShape::setDensity(float density) {
    if (!std::isfinite(density) || density < 0.0f) return;
    _material.density = density;
    _massSet = false;
    computeMassAndMoment();
}

void PhysicsShape::setRestitution(float restitution) {
    if (!std::isfinite(restitution)) return;
    _material.restitution = restitution;
    applyMaterial();
}

void PhysicsShape::setFriction(float friction) {
    if (!std::isfinite(friction)) return;
    _material.friction = friction;
    applyMaterial();
}

void PhysicsShape::setSurfaceVelocity(const Vec2& velocity) {
    if (!usable(velocity)) return;
    _surfaceVelocity = velocity;
    applyMaterial();
}

void PhysicsShape::setSensor(bool sensor) {
    _sensor = sensor;
    applyMaterial();
}

void PhysicsShape::setCollisionType(uintptr_t type) {
    _collisionType = type;
    applyMaterial();
}

// A shared non-zero group decides alone: 2 and 2 collide, -1 and -1 do not, whatever the masks
// say. Otherwise both directions must match: category 1 against collision bits 2 fails even if the
// reverse test passes.
bool PhysicsShape::shouldCollide(const PhysicsShape& a, const PhysicsShape& b) {
    if (a._group == b._group && a._group != 0) return a._group > 0;
    return (a._categoryBitmask & b._collisionBitmask) != 0 && (b._categoryBitmask & a._collisionBitmask) != 0;
}

// One direction is enough here, unlike in shouldCollide, and groups play no part.
bool PhysicsShape::shouldReport(const PhysicsShape& a, const PhysicsShape& b) {
    return (a._categoryBitmask & b._contactTestBitmask) != 0 ||
           (b._categoryBitmask & a._contactTestBitmask) != 0;
}

// Does nothing while the shape has no cpShapes; materialize calls it again, so values set earlier
// are not lost. Density is absent because it feeds computeMassAndMoment instead.
void PhysicsShape::applyMaterial() {
    for (cpShape* shape : _cpShapes) {
        cpShapeSetElasticity(shape, _material.restitution);
        cpShapeSetFriction(shape, _material.friction);
        cpShapeSetSurfaceVelocity(shape, cpv(_surfaceVelocity));
        cpShapeSetSensor(shape, _sensor);
        cpShapeSetCollisionType(shape, _collisionType);
    }
}

// Frees earlier cpShapes first, so a second call replaces them instead of doubling them. The new
// ones belong to no space until addToSpace.
void PhysicsShape::materialize(cpBody* body) {
    dematerialize();
    switch (_type) {
        case Type::CIRCLE:
            _cpShapes.push_back(cpCircleShapeNew(body, _radius, cpv(_points[0])));
            break;
        case Type::BOX:
        case Type::POLYGON: {
            std::vector<cpVect> verts;
            for (const Vec2& p : _points) verts.push_back(cpv(p));
            // The raw variant takes the vertices as given, without building a hull, so it depends
            // on hullOf having left them convex and counter-clockwise.
            _cpShapes.push_back(cpPolyShapeNewRaw(body, static_cast<int>(verts.size()), verts.data(), 0.0));
            break;
        }
        case Type::EDGE_SEGMENT:
        case Type::EDGE_BOX:
            for (std::size_t i = 0; i + 1 < _points.size(); i += 2) {
                _cpShapes.push_back(cpSegmentShapeNew(body, cpv(_points[i]), cpv(_points[i + 1]), _radius));
            }
            break;
    }
    for (cpShape* shape : _cpShapes) {
        // Leads from a cpShape that Chipmunk hands back to the PhysicsShape that owns it.
        cpShapeSetUserData(shape, this);
        // Filtering is ours (group semantics differ from Chipmunk's), see shouldCollide.
        cpShapeSetFilter(shape, CP_SHAPE_FILTER_ALL);
    }
    applyMaterial();
}

// A shape must leave its space before it is freed, or the space would keep a dangling pointer.
// Shapes that were not added to a space are just freed.
void PhysicsShape::dematerialize() {
    for (cpShape* shape : _cpShapes) {
        if (cpShapeGetSpace(shape)) cpSpaceRemoveShape(cpShapeGetSpace(shape), shape);
        cpShapeFree(shape);
    }
    _cpShapes.clear();
}

// Shapes already in a space are skipped, since Chipmunk does not accept adding a shape twice.
void PhysicsShape::addToSpace(cpSpace* space) {
    for (cpShape* shape : _cpShapes) {
        if (!cpShapeGetSpace(shape)) cpSpaceAddShape(space, shape);
    }
}

// Touches shapes in this very space and keeps them allocated, so addToSpace can put them back.
void PhysicsShape::removeFromSpace(cpSpace* space) {
    for (cpShape* shape : _cpShapes) {
        if (cpShapeGetSpace(shape) == space) cpSpaceRemoveShape(space, shape);
    }
}

}  // namespace eng
