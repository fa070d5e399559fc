/*
 * Builds the visible part of a sprite for a percentage and draws it as one batch of triangles. The
 * shape is first computed in the unit square, then mapped through the sprite's quad into cached
 * node-space vertices and indices. A setter that changes something rebuilds that cache at once,
 * while drawing only transforms and colours it. The sprite's colour, opacity, texture and blend
 * are read at each draw, but its quad only on a rebuild.
 */
#include "engine/render/ProgressTimer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

namespace {

// Clockwise angle from straight up (0 .. 2 pi) of d around the midpoint;
// counter-clockwise when reversed.
float sweepAngleOf(const Vec2& d, bool reverse) {
    // Passing x before y puts zero at straight up and makes angles grow clockwise: (1, 0) gives
    // pi/2. Mirroring x gives (-1, 0) that same angle when reversed.
    float a = std::atan2(reverse ? -d.x : d.x, d.y);
    // atan2 is negative for the left half, so (-1, 0) moves from -pi/2 to 3 pi/2 and the corners
    // sort in sweep order.
    if (a < 0.0f) a += 2.0f * kPi;
    return a;
}

// Where the ray from m along dir leaves the unit square.
Vec2 exitPoint(const Vec2& m, const Vec2& dir) {
    // The smallest t among the sides the ray heads for is the first one hit. Components near zero
    // are skipped, since dividing by them would blow up. From (0.5, 0.5) along (1, 0), t is 0.5
    // and the exit is (1, 0.5).
    float t = 1e30f;
    if (dir.x > 1e-7f) t = std::min(t, (1.0f - m.x) / dir.x);
    if (dir.x < -1e-7f) t = std::min(t, -m.x / dir.x);
    if (dir.y > 1e-7f) t = std::min(t, (1.0f - m.y) / dir.y);
    if (dir.y < -1e-7f) t = std::min(t, -m.y / dir.y);
    if (t > 1e29f) t = 0.0f;
    return Vec2(clampf(m.x + dir.x * t, 0.0f, 1.0f), clampf(m.y + dir.y * t, 0.0f, 1.0f));
}

}  // namespace

std::vector<Vec2> ProgressTimer::radialFan(float percentage, const Vec2& midpoint, bool reverse) {
    std::vector<Vec2> fan;
    float p = clampf(percentage, 0.0f, 100.0f) / 100.0f;
    if (p <= 0.0f) return fan;
    Vec2 m(clampf(midpoint.x, 0.0f, 1.0f), clampf(midpoint.y, 0.0f, 1.0f));
    const float sweep = 2.0f * kPi * p;
    fan.push_back(m);
    fan.emplace_back(m.x, 1.0f);
    // Corners in the order the sweep meets them (a midpoint on an edge changes that order).
    std::vector<std::pair<float, Vec2>> corners;
    for (const Vec2& corner : {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)}) {
        Vec2 d = corner - m;
        // A midpoint lying on a corner has no direction to it, and the corner is already the fan's
        // centre.
        if (d.lengthSquared() < 1e-12f) continue;
        float angle = sweepAngleOf(d, reverse);
        // A corner at angle 0 adds nothing beyond the start ray, and one at the sweep's end is
        // left to the exit point. At 25 % around the centre only (1, 1) at pi/4 passes, giving
        // (0.5, 0.5), (0.5, 1), (1, 1), (1, 0.5).
        if (angle > 1e-6f && angle < sweep) corners.emplace_back(angle, corner);
    }
    std::sort(corners.begin(), corners.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& corner : corners) fan.push_back(corner.second);
    // A full pie closes on the exact start point, as rounding in sin and cos could tilt the last
    // ray.
    if (p >= 1.0f) {
        fan.emplace_back(m.x, 1.0f);
    } else {
        Vec2 dir(reverse ? -std::sin(sweep) : std::sin(sweep), std::cos(sweep));
        fan.push_back(exitPoint(m, dir));
    }
    return fan;
}

Rect ProgressTimer::barRect(float percentage, const Vec2& midpoint, const Vec2& barChangeRate) {
    float p = clampf(percentage, 0.0f, 100.0f) / 100.0f;
    Vec2 rate(clampf(barChangeRate.x, 0.0f, 1.0f), clampf(barChangeRate.y, 0.0f, 1.0f));
    Vec2 m(clampf(midpoint.x, 0.0f, 1.0f), clampf(midpoint.y, 0.0f, 1.0f));
    // A rate of 0 keeps the axis at full length and 1 scales it with p; at 25 % a rate of 0.5
    // gives 0.625.
    Vec2 size(1.0f - rate.x + rate.x * p, 1.0f - rate.y + rate.y * p);
    // The unused length is split by the midpoint: 0 pins the low edge, 1 the high edge, and 0.5
    // with width 0.25 covers 0.375 to 0.625.
    Vec2 min(m.x * (1.0f - size.x), m.y * (1.0f - size.y));
    return Rect(min.x, min.y, size.x, size.y);
}

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new (std::nothrow) ProgressTimer();
    if (timer && timer->initWithSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::~ProgressTimer() {
    _sprite = nullptr;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    // Setting the same sprite again re-reads neither its size nor its quad.
    if (sprite == _sprite) return;
    _sprite = sprite;
    setContentSize(_sprite ? _sprite->getContentSize() : Size::ZERO);
    updateGeometry();
}

void ProgressTimer::setType(Type type) {
    if (type == _type) return;
    _type = type;
    updateGeometry();
}

void ProgressTimer::setPercentage(float percentage) {
    percentage = clampf(percentage, 0.0f, 100.0f);
    // An unchanged value still rebuilds while there are no vertices, as for a radial timer at 0 %.
    if (percentage == _percentage && !_vertices.empty()) return;
    _percentage = percentage;
    updateGeometry();
}

void ProgressTimer::setReverseDirection(bool reverse) {
    if (reverse == _reverse) return;
    _reverse = reverse;
    updateGeometry();
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) {
    _midpoint = Vec2(clampf(midpoint.x, 0.0f, 1.0f), clampf(midpoint.y, 0.0f, 1.0f));
    updateGeometry();
}

void ProgressTimer::setBarChangeRate(const Vec2& rate) {
    _barChangeRate = Vec2(clampf(rate.x, 0.0f, 1.0f), clampf(rate.y, 0.0f, 1.0f));
    updateGeometry();
}

V2F_C4B_T2F ProgressTimer::vertexAt(const Vec2& unit, const Color4B& color) const {
    // The sprite's quad is a parallelogram in node and texture space alike.
    const V2F_C4B_T2F_Quad& q = _sprite->getQuad();
    Vec2 ex = q.br.vertices - q.bl.vertices;
    Vec2 ey = q.tl.vertices - q.bl.vertices;
    // Both u and v are taken along each edge, because in a rotated atlas frame u can change along
    // the node's y axis.
    float tux = q.br.texCoords.u - q.bl.texCoords.u, tvx = q.br.texCoords.v - q.bl.texCoords.v;
    float tuy = q.tl.texCoords.u - q.bl.texCoords.u, tvy = q.tl.texCoords.v - q.bl.texCoords.v;
    V2F_C4B_T2F v;
    v.vertices = q.bl.vertices + ex * unit.x + ey * unit.y;
    v.colors = color;
    v.texCoords = {q.bl.texCoords.u + tux * unit.x + tuy * unit.y,
                   q.bl.texCoords.v + tvx * unit.x + tvy * unit.y};
    return v;
}

void ProgressTimer::updateGeometry() {
    // Clearing first means each early return leaves no indices, which makes draw skip the node.
    _vertices.clear();
    _indices.clear();
    if (!_sprite) return;
    // Colour is applied at draw time; geometry only needs positions and texture coordinates.
    const Color4B white(255, 255, 255, 255);
    if (_type == Type::RADIAL) {
        std::vector<Vec2> fan = radialFan(_percentage, _midpoint, _reverse);
        for (const Vec2& p : fan) _vertices.push_back(vertexAt(p, white));
        // Each triangle joins the centre to two neighbouring boundary points, so four points give
        // (0, 1, 2) and (0, 2, 3). Writing i + 1 < size avoids unsigned wrap-around on an empty
        // fan.
        for (std::size_t i = 1; i + 1 < fan.size(); ++i)
            _indices.insert(_indices.end(), {0, static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1)});
    } else {
        Rect r = barRect(_percentage, _midpoint, _barChangeRate);
        if (r.size.width <= 0.0f || r.size.height <= 0.0f) return;
        // Order is top-left, bottom-left, top-right, bottom-right; the two triangles share the
        // diagonal between vertices 1 and 2.
        _vertices.push_back(vertexAt(Vec2(r.getMinX(), r.getMaxY()), white));
        _vertices.push_back(vertexAt(Vec2(r.getMinX(), r.getMinY()), white));
        _vertices.push_back(vertexAt(Vec2(r.getMaxX(), r.getMaxY()), white));
        _vertices.push_back(vertexAt(Vec2(r.getMaxX(), r.getMinY()), white));
        _indices = {0, 1, 2, 2, 1, 3};
    }
}

void ProgressTimer::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    if (!_sprite || _indices.empty()) return;
    const Color3B& tint = getDisplayedColor();
    const Color3B& own = _sprite->getColor();
    // Opacities multiply as fractions: 128 on both gives about 0.25, an alpha byte of 64.
    float a = getDisplayedOpacity() / 255.0f * (_sprite->getOpacity() / 255.0f);
    bool premultiply = !_sprite->getTexture() || _sprite->getTexture()->hasPremultipliedAlpha();
    // Premultiplied textures need the colour scaled by alpha too; otherwise only the alpha byte
    // carries it. A sprite without a texture counts as premultiplied.
    float k = premultiply ? a : 1.0f;
    Color4B color(static_cast<uint8_t>(std::lround(tint.r * own.r / 255.0f * k)),
                  static_cast<uint8_t>(std::lround(tint.g * own.g / 255.0f * k)),
                  static_cast<uint8_t>(std::lround(tint.b * own.b / 255.0f * k)),
                  static_cast<uint8_t>(std::lround(255.0f * a)));
    _worldVertices.resize(_vertices.size());
    for (std::size_t i = 0; i < _vertices.size(); ++i) {
        _worldVertices[i] = _vertices[i];
        _worldVertices[i].vertices = transform.apply(_vertices[i].vertices);
        _worldVertices[i].colors = color;
    }
    // The command receives raw pointers and is itself passed by address, so the buffers and the
    // command are members, not locals.
    _command.init(_globalZOrder, _sprite->getTexture(), _sprite->getGLProgram(), _sprite->getBlendFunc(),
                  _worldVertices.data(), _worldVertices.size(), _indices.data(), _indices.size());
    renderer->addCommand(&_command);
}

}  // namespace eng
