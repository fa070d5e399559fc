/*
 * Loads named body definitions from property lists and builds physics bodies from them on request.
 * File bytes go through Plist::tryParse, then parse and parseFixture fill a local map, and it is
 * merged into _bodies once the whole file has proved valid. _files records which names belong to
 * which file, so that a file's definitions can be removed together. createBodyWithName turns a
 * stored definition into a new PhysicsBody, with one shape per circle or polygon, so the file has
 * to be loaded first.
 */
#include "engine/physics/PhysicsShapeCache.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Plist.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsShape.h"

namespace eng {

namespace {

// Made by the first getInstance call. After destroyInstance the next call starts over with an
// empty cache, and pointers obtained earlier are dangling.
PhysicsShapeCache* s_instance = nullptr;

// Guards against hostile files; real ones are far below.
constexpr std::size_t kMaxBodies = 10000;
constexpr std::size_t kMaxFixtures = 1000;
constexpr std::size_t kMaxPolygons = 1000;
constexpr std::size_t kMaxPoints = 1000;
// Lies below the 1.0e7 coordinate limit in PhysicsShape.cpp, so points and radii accepted here are
// also in range there.
constexpr double kMaxMagnitude = 1.0e6;
// Bit masks and ids are 32-bit.
constexpr double kMaxBits = 4294967295.0;
// optionalNumber tests the absolute value, so a group lies within plus or minus 2147483647. That
// leaves out the lowest int, whose std::abs in createBodyWithName would overflow.
constexpr double kMaxGroup = 2147483647.0;

bool sane(double value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxMagnitude;
}

// "{x, y}" -> point.
bool parsePoint(const Value& value, Vec2& out) {
    if (value.getType() != Value::Type::STRING) return false;
    // Blanks are dropped wherever they stand: "{ 12, -3.5 }" becomes "{12,-3.5}", the braces come
    // off, and the split at the comma gives 12 and -3.5. Five characters is the shortest possible
    // form, as in "{1,2}".
    std::string text;
    for (char c : value.asString()) {
        if (c != ' ' && c != '\t') text += c;
    }
    if (text.size() < 5 || text.front() != '{' || text.back() != '}') return false;
    std::string body = text.substr(1, text.size() - 2);
    std::size_t comma = body.find(',');
    if (comma == std::string::npos || body.find(',', comma + 1) != std::string::npos) return false;
    std::string xs = body.substr(0, comma), ys = body.substr(comma + 1);
    // Needed before strtod, which converts nothing from an empty half yet leaves end on the
    // terminator, so the half would pass as 0.
    if (xs.empty() || ys.empty()) return false;
    char* end = nullptr;
    // strtod stops at the first character it cannot use; requiring end to be at the terminator
    // rejects text such as "12px". Spellings of infinity and NaN do convert and are caught by sane
    // below.
    double x = std::strtod(xs.c_str(), &end);
    if (*end != '\0') return false;
    double y = std::strtod(ys.c_str(), &end);
    if (*end != '\0') return false;
    if (!sane(x) || !sane(y)) return false;
    out = Vec2(static_cast<float>(x), static_cast<float>(y));
    return true;
}

// The result points into the map, so it is good as long as the map lives and the entry stays.
const Value* find(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Optional number: absent keeps `out`; present must be a finite number within limit.
bool optionalNumber(const ValueMap& map, const char* key, double& out, double limit = kMaxMagnitude) {
    const Value* value = find(map, key);
    if (!value) return true;
    if (!value->isNumber()) return false;
    double v = value->asDouble();
    if (!std::isfinite(v) || std::fabs(v) > limit) return false;
    out = v;
    return true;
}

// Follows optionalNumber: an absent key succeeds and keeps `out`, and false means the key is there
// with an unusable type. Numbers are accepted as well as booleans.
bool optionalBool(const ValueMap& map, const char* key, bool& out) {
    const Value* value = find(map, key);
    if (!value) return true;
    if (value->getType() == Value::Type::BOOLEAN || value->isNumber()) {
        out = value->asBool();
        return true;
    }
    return false;
}

}  // namespace

PhysicsShapeCache* PhysicsShapeCache::getInstance() {
    if (!s_instance) s_instance = new PhysicsShapeCache();
    return s_instance;
}

void PhysicsShapeCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

// The path doubles as the key, so loading it again succeeds at once without reading the file. To
// pick up changed contents, remove the file's shapes first.
bool PhysicsShapeCache::addShapesWithFile(const std::string& plist) {
    if (_files.count(plist)) return true;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(plist)) {
        log("physics shapes: cannot load '%s': no such file", plist.c_str());
        return false;
    }
    std::string bytes;
    if (!files->getContents(plist, bytes)) return false;
    return addShapesWithData(bytes.data(), bytes.size(), plist);
}

// The key is tested here too because callers can pass bytes directly. Failures return before
// _files or _bodies is touched, so a bad file leaves the cache as it was.
bool PhysicsShapeCache::addShapesWithData(const char* bytes, std::size_t size, const std::string& key) {
    if (_files.count(key)) return true;
    Value root;
    std::string error;
    std::unordered_map<std::string, BodyDef> parsed;
    if (!bytes || !Plist::tryParse(bytes, size, root, error)) {
        log("physics shapes: cannot load '%s': not a property list (%s)", key.c_str(), error.c_str());
        return false;
    }
    if (root.getType() != Value::Type::MAP || !parse(root.asValueMap(), parsed, error)) {
        // parse sets a message for each of its own failures, so an empty one means that the type
        // test on the root failed.
        if (error.empty()) error = "root is not a dictionary";
        log("physics shapes: cannot load '%s': %s", key.c_str(), error.c_str());
        return false;
    }
    // The loop below edits the lists inside _files but adds no file, so this reference stays
    // valid.
    std::vector<std::string>& names = _files[key];
    for (auto& entry : parsed) {
        // A name brought again by another file now belongs to that file.
        for (auto& file : _files) {
            auto& list = file.second;
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i] == entry.first) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
            }
        }
        // If files A and B both define "crate", loading B takes the name off A's list and replaces
        // the definition. Removing A later then leaves B's "crate" in place.
        names.push_back(entry.first);
        _bodies[entry.first] = std::move(entry.second);
    }
    return true;
}

// Stops at the first problem and may leave earlier bodies in `out`, so the caller has to discard
// the map on false.
bool PhysicsShapeCache::parse(const ValueMap& root, std::unordered_map<std::string, BodyDef>& out,
                              std::string& error) const {
    const Value* metadata = find(root, "metadata");
    if (!metadata || metadata->getType() != Value::Type::MAP) {
        error = "no metadata";
        return false;
    }
    const Value* format = find(metadata->asValueMap(), "format");
    if (!format || !format->isNumber() || format->asDouble() != 1.0) {
        error = "unknown format";
        return false;
    }
    const Value* bodies = find(root, "bodies");
    if (!bodies || bodies->getType() != Value::Type::MAP) {
        error = "no bodies";
        return false;
    }
    if (bodies->asValueMap().size() > kMaxBodies) {
        error = "too many bodies";
        return false;
    }
    for (const auto& entry : bodies->asValueMap()) {
        const std::string& name = entry.first;
        if (name.empty() || entry.second.getType() != Value::Type::MAP) {
            error = "body '" + name + "' is not a dictionary";
            return false;
        }
        const ValueMap& map = entry.second.asValueMap();
        BodyDef def;
        const Value* anchor = find(map, "anchorpoint");
        if (!anchor || !parsePoint(*anchor, def.anchorPoint)) {
            error = "body '" + name + "' has no usable anchorpoint";
            return false;
        }
        // An empty list is refused because createBodyWithName takes the first fixture without
        // checking. The type test comes first so that the later conditions read an actual vector.
        const Value* fixtures = find(map, "fixtures");
        if (!fixtures || fixtures->getType() != Value::Type::VECTOR || fixtures->asValueVector().empty() ||
            fixtures->asValueVector().size() > kMaxFixtures) {
            error = "body '" + name + "' has no usable fixtures";
            return false;
        }
        for (const Value& fixture : fixtures->asValueVector()) {
            Fixture parsed;
            if (fixture.getType() != Value::Type::MAP || !parseFixture(fixture.asValueMap(), parsed, error)) {
                error = "body '" + name + "': " + (error.empty() ? "fixture is not a dictionary" : error);
                return false;
            }
            def.fixtures.push_back(std::move(parsed));
        }
        out.emplace(name, std::move(def));
    }
    return true;
}

bool PhysicsShapeCache::parseFixture(const ValueMap& map, Fixture& out, std::string& error) const {
    // Absent keys keep these zeros. Doubles hold 32-bit masks exactly, which a float could not do
    // for 4294967295.
    double mass = 0.0, friction = 0.0, elasticity = 0.0, layers = 0.0, group = 0.0, collisionType = 0.0;
    if (!optionalNumber(map, "mass", mass) || !optionalNumber(map, "friction", friction) ||
        !optionalNumber(map, "elasticity", elasticity) || !optionalNumber(map, "layers", layers, kMaxBits) ||
        !optionalNumber(map, "group", group, kMaxGroup) ||
        !optionalNumber(map, "collision_type", collisionType, kMaxBits) ||
        !optionalBool(map, "isSensor", out.sensor)) {
        error = "fixture has a bad number";
        return false;
    }
    // Group is left out on purpose, as it may be negative. The others must not be: converting a
    // negative double to an unsigned type is undefined. After this test the casts below are in
    // range, and fractions are cut off, so 3.7 becomes 3.
    if (mass < 0.0 || friction < 0.0 || elasticity < 0.0 || layers < 0.0 || collisionType < 0.0) {
        error = "fixture value out of range";
        return false;
    }
    out.mass = static_cast<float>(mass);
    out.friction = static_cast<float>(friction);
    out.elasticity = static_cast<float>(elasticity);
    out.layers = static_cast<uint32_t>(layers);
    out.group = static_cast<int>(group);
    out.collisionType = static_cast<uintptr_t>(collisionType);
    if (const Value* surface = find(map, "surface_velocity")) {
        if (!parsePoint(*surface, out.surfaceVelocity)) {
            error = "fixture has a bad surface_velocity";
            return false;
        }
    }

    // A missing or non-text fixture_type matches neither kind below and ends in the error at the
    // bottom.
    const Value* type = find(map, "fixture_type");
    std::string kind = type && type->getType() == Value::Type::STRING ? type->asString() : std::string();
    if (kind == "POLYGON") {
        const Value* polygons = find(map, "polygons");
        if (!polygons || polygons->getType() != Value::Type::VECTOR || polygons->asValueVector().empty() ||
            polygons->asValueVector().size() > kMaxPolygons) {
            error = "polygon fixture without polygons";
            return false;
        }
        for (const Value& polygon : polygons->asValueVector()) {
            const ValueVector& points = polygon.asValueVector();
            if (polygon.getType() != Value::Type::VECTOR || points.size() < 3 || points.size() > kMaxPoints) {
                error = "polygon needs 3 or more points";
                return false;
            }
            std::vector<Vec2> outline;
            for (const Value& point : points) {
                Vec2 p;
                if (!parsePoint(point, p)) {
                    error = "bad polygon point";
                    return false;
                }
                outline.push_back(p);
            }
            // Same test that createPolygon applies, so a bad outline fails the load here instead
            // of giving a null shape later. The points are stored as read; the hull is worked out
            // anew for each body.
            if (!PhysicsShape::isUsablePolygon(outline.data(), static_cast<int>(outline.size()))) {
                error = "polygon without area";
                return false;
            }
            out.polygons.push_back(std::move(outline));
        }
        return true;
    }
    if (kind == "CIRCLE") {
        const Value* circle = find(map, "circle");
        if (!circle || circle->getType() != Value::Type::MAP) {
            error = "circle fixture without circle";
            return false;
        }
        double radius = 0.0;
        const ValueMap& c = circle->asValueMap();
        const Value* position = find(c, "position");
        // optionalNumber treats an absent key as success, so the presence of radius is tested
        // separately. A zero radius is refused, as createCircle would refuse it.
        if (!find(c, "radius") || !optionalNumber(c, "radius", radius) || !(radius > 0.0) || !position ||
            !parsePoint(*position, out.position)) {
            error = "circle needs a radius and a position";
            return false;
        }
        // Tells createBodyWithName to use radius and position and to ignore the polygon list.
        out.circle = true;
        out.radius = static_cast<float>(radius);
        return true;
    }
    error = "unknown fixture_type '" + kind + "'";
    return false;
}

// An unknown file is a no-op. Names that a later file took over are no longer on this list, so
// their definitions survive.
void PhysicsShapeCache::removeShapesWithFile(const std::string& plist) {
    auto found = _files.find(plist);
    if (found == _files.end()) return;
    for (const std::string& name : found->second) _bodies.erase(name);
    _files.erase(found);
}

// Both maps have to go together: a key left in _files would make the next load of that file report
// success without reading anything.
void PhysicsShapeCache::removeAllShapes() {
    _bodies.clear();
    _files.clear();
}

// An unknown name gives the middle, (0.5, 0.5), without a log line, so callers cannot tell it from
// a stored anchor of that value.
Vec2 PhysicsShapeCache::getAnchorPoint(const std::string& name) const {
    auto found = _bodies.find(name);
    return found == _bodies.end() ? Vec2(0.5f, 0.5f) : found->second.anchorPoint;
}

PhysicsBody* PhysicsShapeCache::createBodyWithName(const std::string& name) const {
    auto found = _bodies.find(name);
    if (found == _bodies.end()) {
        log("physics shapes: body '%s' not found", name.c_str());
        return nullptr;
    }
    const BodyDef& def = found->second;
    PhysicsBody* body = PhysicsBody::create();
    if (!body) return nullptr;
    for (const Fixture& fixture : def.fixtures) {
        // Density is 0, so the shapes start without mass and get it from setMass below. The
        // material takes restitution before friction, hence elasticity comes first.
        PhysicsMaterial material(0.0f, fixture.elasticity, fixture.friction);
        std::vector<PhysicsShape*> shapes;
        if (fixture.circle) {
            shapes.push_back(PhysicsShape::createCircle(fixture.radius, material, fixture.position));
        } else {
            for (const auto& polygon : fixture.polygons) {
                shapes.push_back(
                    PhysicsShape::createPolygon(polygon.data(), static_cast<int>(polygon.size()), material));
            }
        }
        // A fixture's mass is split among its shapes by area, so the total is needed before the
        // first share. Mass 6 over areas 1 and 2 gives 2 and 4. Null shapes add nothing and are
        // skipped.
        float area = 0.0f;
        for (PhysicsShape* shape : shapes) area += shape ? shape->getArea() : 0.0f;
        for (PhysicsShape* shape : shapes) {
            if (!shape) continue;
            shape->setMass(area > 0.0f ? fixture.mass * shape->getArea() / area : 0.0f);
            shape->setSurfaceVelocity(fixture.surfaceVelocity);
            shape->setSensor(fixture.sensor);
            shape->setCollisionType(fixture.collisionType);
            // Added last, so the body receives a shape whose mass, moment and contact settings are
            // already in place.
            body->addShape(shape);
        }
    }
    // Body-wide filter from the first fixture (PhysicsEditor sets them per body in practice).
    const Fixture& first = def.fixtures.front();
    // Zero, which is also what an absent key gives, turns into all bits. As the same bits serve as
    // category and collision mask, two such bodies can collide when they share a layer: 1 and 3
    // do, 1 and 2 do not.
    uint32_t layers = first.layers != 0 ? first.layers : 0xFFFFFFFFu;
    body->setCategoryBitmask(layers);
    body->setCollisionBitmask(layers);
    // The sign in the file is dropped: 5 and -5 both become -5. shouldCollide keeps shapes with
    // the same negative group apart, while 0 leaves the decision to the masks.
    body->setGroup(first.group == 0 ? 0 : -std::abs(first.group));
    return body;
}

}  // namespace eng
