/*
 * Turns strokes, dots and polygons into triangles in node space and queues them for the renderer.
 * The draw calls append to shared vertex and index arrays that are cut into batches small enough
 * for 16-bit indices. submit() transforms and tints a copy of the vertices and sends one command
 * per batch. bake() runs the same submit() into a texture, after which draw() shows that texture
 * first and submits just the batches added since.
 */
#include "engine/render/DrawNode.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

namespace eng {

namespace {

constexpr float kFeather = 1.0f;
constexpr std::size_t kMaxBatchVertices = 65535;

// Clamps, multiplies colour by alpha and rounds to bytes: (1, 0.5, 0, 0.5) becomes (128, 64, 0,
// 128).
Color4B premultiplied(const Color4F& c) {
    auto channel = [](float v) { return static_cast<uint8_t>(std::lround(clampf(v, 0.0f, 1.0f) * 255.0f)); };
    float a = clampf(c.a, 0.0f, 1.0f);
    return Color4B(channel(c.r * a), channel(c.g * a), channel(c.b * a), channel(a));
}

// Arc steps grow with the radius within limits: radius 10 gives 8, radius 40 gives 20, radius 100
// gives 32.
int stepsForHalfCircle(float radius) {
    return std::clamp(static_cast<int>(radius * 0.5f), 8, 32);
}

}  // namespace

DrawNode* DrawNode::create() {
    auto* node = new (std::nothrow) DrawNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

DrawNode::~DrawNode() {
    _baked = nullptr;
}

// Returns the index, within the current batch, of the next vertex to be pushed. Call it once per
// shape, before pushing, with the exact vertex count, so that no shape is split over two batches.
// With 65000 vertices in the batch, a request for 600 opens a new one and returns 0. The first
// test also covers an empty node, where both counts are 0.
uint16_t DrawNode::reserveVertices(std::size_t count) {
    // Baked batches are closed: new shapes start a batch of their own.
    if (_batches.size() == _bakedBatches ||
        _vertices.size() - _batches.back().firstVertex + count > kMaxBatchVertices)
        _batches.push_back({_vertices.size(), _indices.size()});
    return static_cast<uint16_t>(_vertices.size() - _batches.back().firstVertex);
}

// Builds a disc sector from a centre vertex and steps + 1 pairs of rim vertices. The inner colour
// reaches half a feather inside the radius and fades to the outer colour half a feather beyond it,
// so radius 3 is solid to 2.5 and ends at 3.5. With 16 steps this makes 35 vertices and 48
// triangles.
void DrawNode::addFan(const Vec2& centre, float radius, float fromAngle, float sweep, const Color4B& inner,
                      const Color4B& outer, int steps) {
    float solid = std::max(0.0f, radius - kFeather * 0.5f);
    float edge = radius + kFeather * 0.5f;
    uint16_t base = reserveVertices(static_cast<std::size_t>(steps + 1) * 2 + 1);
    _vertices.push_back({centre, inner, {0, 0}});
    for (int i = 0; i <= steps; ++i) {
        float a = fromAngle + sweep * static_cast<float>(i) / static_cast<float>(steps);
        Vec2 dir(std::cos(a), std::sin(a));
        _vertices.push_back({centre + dir * solid, inner, {0, 0}});
        _vertices.push_back({centre + dir * edge, outer, {0, 0}});
    }
    for (int i = 0; i < steps; ++i) {
        // Each step gives one core triangle and two for the feather ring. For base 0 and i = 0 the
        // indices are in0 = 1, out0 = 2, in1 = 3 and out1 = 4.
        auto in0 = static_cast<uint16_t>(base + 1 + i * 2), out0 = static_cast<uint16_t>(in0 + 1);
        auto in1 = static_cast<uint16_t>(in0 + 2), out1 = static_cast<uint16_t>(in0 + 3);
        _indices.insert(_indices.end(), {base, in0, in1, in0, out0, in1, in1, out0, out1});
    }
}

void DrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    if (radius <= 0.0f) return;
    Color4B inner = premultiplied(color);
    addFan(position, radius, 0.0f, 2.0f * kPi, inner, Color4B(0, 0, 0, 0), stepsForHalfCircle(radius) * 2);
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (radius <= 0.0f) return;
    Vec2 along = to - from;
    // Coinciding ends give no direction to normalise, so the stroke becomes a dot.
    if (along.lengthSquared() < 1e-8f) {
        drawDot(from, radius, color);
        return;
    }
    Color4B inner = premultiplied(color);
    Color4B clear(0, 0, 0, 0);
    Vec2 d = along.getNormalized();
    Vec2 n = d.getPerp();
    float solid = std::max(0.0f, radius - kFeather * 0.5f);
    float edge = radius + kFeather * 0.5f;

    // Body: solid core plus a feather strip on each side.
    uint16_t b = reserveVertices(8);
    const Vec2 points[8] = {from + n * edge, from + n * solid, from - n * solid, from - n * edge,
                            to + n * edge,   to + n * solid,   to - n * solid,   to - n * edge};
    // Points 0 to 3 cross the stroke at its start and 4 to 7 at its end; the outermost of each
    // four are transparent, which makes the feather.
    for (int i = 0; i < 8; ++i)
        _vertices.push_back({points[i], (i % 4 == 0 || i % 4 == 3) ? clear : inner, {0, 0}});
    // Three strips run lengthwise: feather, core, feather. For k = 0 the quad is b, b + 1, b + 4,
    // b + 5.
    for (uint16_t k = 0; k < 3; ++k) {
        auto a0 = static_cast<uint16_t>(b + k), a1 = static_cast<uint16_t>(b + k + 1);
        auto c0 = static_cast<uint16_t>(b + 4 + k), c1 = static_cast<uint16_t>(b + 5 + k);
        _indices.insert(_indices.end(), {a0, a1, c0, a1, c1, c0});
    }

    // Round caps: half discs facing away from the segment.
    float angle = n.getAngle();
    int steps = stepsForHalfCircle(radius);
    addFan(from, radius, angle, kPi, inner, clear, steps);
    // Each cap sweeps half a turn from one edge of the stroke to the other. For d = (1, 0) and n =
    // (0, 1), the first covers 90 to 270 degrees and this one 270 to 450.
    addFan(to, radius, angle + kPi, kPi, inner, clear, steps);
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& points, const Color4F& fillColor) {
    if (points.size() < 3 || points.size() > kMaxBatchVertices) return;
    Color4B color = premultiplied(fillColor);
    uint16_t base = reserveVertices(points.size());
    for (const Vec2& p : points) _vertices.push_back({p, color, {0, 0}});
    // Fans out from the first point, which is why the polygon has to be convex. Five points give
    // (0,1,2), (0,2,3) and (0,3,4). These edges get no feather.
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        _indices.insert(_indices.end(),
                        {base, static_cast<uint16_t>(base + i), static_cast<uint16_t>(base + i + 1)});
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    drawSolidPoly({origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)}, color);
}

void DrawNode::clear() {
    _vertices.clear();
    _indices.clear();
    _batches.clear();
    // The texture is cleared by the next bake, before anything is drawn into it.
    _bakedBatches = 0;
    _bakedVertices = 0;
}

void DrawNode::setBakeArea(const Rect& area) {
    if (area.equals(_bakeArea)) return;
    _bakeArea = area;
    _baked = nullptr;
    _bakedBatches = 0;
    _bakedVertices = 0;
    // A new area gets a fresh attempt even if the previous one could not be allocated.
    _bakeFailed = false;
}

bool DrawNode::bake() {
    if (_bakeArea.size.width < 1 || _bakeArea.size.height < 1) return false;
    // Nothing new to bake: this succeeds if a texture exists or if there are no shapes at all.
    if (_bakedBatches == _batches.size()) return _baked != nullptr || _batches.empty();
    Renderer* renderer = Director::getInstance()->getRenderer();
    // A failed allocation is remembered until the bake area changes, so calling bake() every frame
    // does not retry and log each time.
    if (!renderer || _bakeFailed) return false;
    if (!_baked) {
        _baked = RenderTexture::create(static_cast<int>(std::ceil(_bakeArea.size.width)),
                                       static_cast<int>(std::ceil(_bakeArea.size.height)));
        if (!_baked) {
            _bakeFailed = true;
            log("DrawNode: cannot bake into %.0f x %.0f; drawing every shape", _bakeArea.size.width,
                _bakeArea.size.height);
            return false;
        }
    }
    // The target's pixel (0, 0) is the area's origin. Colours go in untinted:
    // the node's colour and opacity apply to the baked quad when it is drawn.
    if (_bakedBatches == 0)
        _baked->beginWithClear(0, 0, 0, 0);
    else
        _baked->begin();
    // Moves the area's origin to the target's corner: with an origin of (100, 50), a vertex at
    // (110, 70) lands at (10, 20).
    submit(renderer, AffineTransform::translation(-_bakeArea.origin.x, -_bakeArea.origin.y), _bakedBatches,
           false);
    _baked->end();
    // Closes the batches drawn so far; reserveVertices() now opens a new one, so later shapes
    // never join a batch that draw() skips.
    _bakedBatches = _batches.size();
    _bakedVertices = _vertices.size();
    return true;
}

void DrawNode::draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) {
    if (_indices.empty()) return;
    if (_bakedBatches > 0 && _baked) {
        Sprite* quad = _baked->getSprite();
        if (quad->getColor() != getDisplayedColor()) quad->setColor(getDisplayedColor());
        if (quad->getOpacity() != getDisplayedOpacity()) quad->setOpacity(getDisplayedOpacity());
        quad->setGlobalZOrder(_globalZOrder);
        // Undoes the shift made while baking, so the quad covers the bake area in node space. It
        // is queued before the newer shapes and with the same global z.
        quad->draw(renderer, transform * AffineTransform::translation(_bakeArea.origin.x, _bakeArea.origin.y),
                   flags);
    }
    submit(renderer, transform, _bakedBatches, true);
}

// Refills _worldVertices and _commands, whose addresses go to the renderer. Another call while
// earlier commands are still queued would overwrite their data, which is why bake() must stay out
// of a visit.
void DrawNode::submit(Renderer* renderer, const AffineTransform& transform, std::size_t firstBatch,
                      bool tinted) {
    if (firstBatch >= _batches.size()) return;
    const Color3B& tint = getDisplayedColor();
    const uint8_t opacity = getDisplayedOpacity();
    const bool plain = !tinted || (tint == Color3B::WHITE && opacity == 255);
    const std::size_t firstVertex = _batches[firstBatch].firstVertex;
    _worldVertices.resize(_vertices.size() - firstVertex);
    for (std::size_t i = firstVertex; i < _vertices.size(); ++i) {
        V2F_C4B_T2F v = _vertices[i];
        v.vertices = transform.apply(v.vertices);
        if (!plain) {
            // Colours are premultiplied, so opacity scales r, g and b as well as alpha. Red 200
            // with tint 128 and opacity 128 gives 200 * 128 * 128 / 65025 = 50; alpha 200 gives
            // 100.
            v.colors.r = static_cast<uint8_t>(v.colors.r * tint.r * opacity / (255 * 255));
            v.colors.g = static_cast<uint8_t>(v.colors.g * tint.g * opacity / (255 * 255));
            v.colors.b = static_cast<uint8_t>(v.colors.b * tint.b * opacity / (255 * 255));
            v.colors.a = static_cast<uint8_t>(v.colors.a * opacity / 255);
        }
        _worldVertices[i - firstVertex] = v;
    }
    // Sized once before the loop, so the command addresses handed over below stay valid.
    _commands.resize(_batches.size() - firstBatch);
    for (std::size_t k = firstBatch; k < _batches.size(); ++k) {
        const Batch& batch = _batches[k];
        // A batch stores just its start; its end is the start of the next batch, or the end of the
        // array for the last one.
        std::size_t vertexEnd = k + 1 < _batches.size() ? _batches[k + 1].firstVertex : _vertices.size();
        std::size_t indexEnd = k + 1 < _batches.size() ? _batches[k + 1].firstIndex : _indices.size();
        TrianglesCommand& command = _commands[k - firstBatch];
        command.init(_globalZOrder, nullptr, nullptr, _blend,
                     _worldVertices.data() + (batch.firstVertex - firstVertex), vertexEnd - batch.firstVertex,
                     _indices.data() + batch.firstIndex, indexEnd - batch.firstIndex);
        renderer->addCommand(&command);
    }
}

}  // namespace eng
