/*
 * Records where a node has been and draws the path as a textured strip that fades with age.
 * update() ages the stored points, drops the expired ones and appends the current position, so
 * _points runs from oldest to newest. draw() turns that list into vertices and indices and submits
 * them as one command. Updates run between onEnter() and onExit().
 */
#include "engine/render/MotionStreak.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

MotionStreak* MotionStreak::create(float fade, float minSeg, float strokeWidth, const Color3B& color,
                                   const std::string& texturePath) {
    Texture2D* texture = texturePath.empty() ? nullptr : TextureCache::getInstance()->addImage(texturePath);
    return create(fade, minSeg, strokeWidth, color, texture);
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float strokeWidth, const Color3B& color,
                                   Texture2D* texture) {
    auto* streak = new (std::nothrow) MotionStreak();
    if (streak && streak->initWithFade(fade, minSeg, strokeWidth, color, texture)) {
        streak->autorelease();
        return streak;
    }
    delete streak;
    return nullptr;
}

MotionStreak::~MotionStreak() {
    _texture = nullptr;
}

// The negated comparisons also reject NaN. A negative minSeg with a stroke of 10 becomes 2.
bool MotionStreak::initWithFade(float fade, float minSeg, float strokeWidth, const Color3B& color,
                                Texture2D* texture) {
    if (!Node::init()) return false;
    if (!(fade > 0.0f) || !(strokeWidth > 0.0f)) {
        log("MotionStreak: invalid fade %g or stroke %g (both must be positive)", fade, strokeWidth);
        return false;
    }
    _fade = fade;
    // -1 asks for a stroke-relative default, as a "don't care" value.
    _minSeg = minSeg < 0.0f ? strokeWidth / 5.0f : minSeg;
    _stroke = strokeWidth;
    // One new point per frame at most, each living `fade` seconds.
    _maxPoints = static_cast<std::size_t>(fade * 60.0f) + 2;
    // A fade of 0.5 gives a cap of 30 + 2 = 32 points; update() stays within it, so appending does
    // not reallocate.
    _points.reserve(_maxPoints);
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2::ZERO);
    setColor(color);
    setTexture(texture);
    return true;
}

void MotionStreak::setTexture(Texture2D* texture) {
    _texture = texture;
}

// With the list empty, the next update() adds a point at the current position without a distance
// test, so no segment joins the old place to the new one.
void MotionStreak::reset() {
    _points.clear();
}

void MotionStreak::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

// The points are kept, so a streak that enters again resumes with its old trail, not aged for the
// time away.
void MotionStreak::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

void MotionStreak::update(float dt) {
    const float fadeStep = dt / _fade;
    for (Point& p : _points) p.state -= fadeStep;
    // remove_if preserves order, which the back() and begin() uses below depend on.
    _points.erase(
        std::remove_if(_points.begin(), _points.end(), [](const Point& p) { return p.state <= 0.0f; }),
        _points.end());

    // Squared lengths avoid a square root. With minSeg 0 a point is added on each update, even
    // when standing still.
    bool append = _points.empty() || _points.back().position.distanceSquared(_position) >= _minSeg * _minSeg;
    if (append) {
        // At the cap the oldest point makes room, which shortens the tail before it has fully
        // faded.
        if (_points.size() >= _maxPoints) _points.erase(_points.begin());
        _points.push_back({_position, 1.0f});
    }
}

// Emits two vertices per point, one on either side of the path, and two triangles per gap between
// points.
void MotionStreak::buildVertices(const AffineTransform& toWorld) {
    const std::size_t n = _points.size();
    _vertices.resize(n * 2);
    _indices.clear();
    const Color3B& tint = getDisplayedColor();
    const float opacity = getDisplayedOpacity() / 255.0f;
    const float half = _stroke * 0.5f;
    for (std::size_t i = 0; i < n; ++i) {
        // Normal from the neighbours, so joints bend smoothly.
        const Vec2& prev = _points[i == 0 ? 0 : i - 1].position;
        const Vec2& next = _points[i + 1 < n ? i + 1 : n - 1].position;
        Vec2 normal = (next - prev).getNormalized().getPerp();
        const Vec2& p = _points[i].position;
        float a = clampf(_points[i].state, 0.0f, 1.0f) * opacity;
        // Colour is premultiplied to suit the default blend: tint 200 at half opacity gives 100.
        Color4B color(static_cast<uint8_t>(tint.r * a), static_cast<uint8_t>(tint.g * a),
                      static_cast<uint8_t>(tint.b * a), static_cast<uint8_t>(255.0f * a));
        // v runs from 1 at the oldest point to 0 at the newest; a single point would divide by
        // zero.
        float v = n > 1 ? 1.0f - static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        _vertices[i * 2] = {toWorld.apply(p + normal * half), color, {0.0f, v}};
        _vertices[i * 2 + 1] = {toWorld.apply(p - normal * half), color, {1.0f, v}};
        if (i > 0) {
            // For i = 1, b is 0 and the triangles are 0-1-2 and 1-3-2, sharing the edge 1-2.
            auto b = static_cast<uint16_t>((i - 1) * 2);
            _indices.insert(_indices.end(), {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                             static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3),
                                             static_cast<uint16_t>(b + 2)});
        }
    }
}

void MotionStreak::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    if (_points.size() < 2) return;
    // Points are in the parent's space, so the node's own transform is cancelled; otherwise the
    // trail would be moved a second time.
    buildVertices(transform * getNodeToParentTransform().inverse());
    // The buffers are members, so these pointers stay valid after draw() returns, until the next
    // rebuild.
    _command.init(_globalZOrder, _texture, nullptr, _blend, _vertices.data(), _vertices.size(),
                  _indices.data(), _indices.size());
    renderer->addCommand(&_command);
}

}  // namespace eng
