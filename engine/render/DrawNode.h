#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class RenderTexture;

// Untextured shapes accumulated in node space and drawn in one batch: thick
// segments with round caps, dots and filled polygons. clear() forgets them.
// Edges get a one-pixel feather so strokes do not look jagged.
//
// A node that only ever grows (a painting) can bake: bake() draws the shapes
// so far into a texture over the bake area (node space, one pixel per point)
// and later frames draw that texture as one quad under the newer shapes, so a
// frame costs the same however much was drawn. Baked shapes stay recorded
// (getVertices), but show only inside the bake area. bake() renders at once:
// call it from input or an update, not during a visit.
class DrawNode : public Node {
public:
    static DrawNode* create();
    ~DrawNode() override;

    // A stroke of half-width radius from `from` to `to`, rounded at both ends.
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    // Filled convex polygon.
    void drawSolidPoly(const std::vector<Vec2>& points, const Color4F& fillColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Forgets every shape, the baked ones too.
    void clear();

    // The part of node space bake() keeps (empty: baking is off). Changing it
    // drops the baked texture and bakes everything again at the next bake().
    void setBakeArea(const Rect& area);
    const Rect& getBakeArea() const { return _bakeArea; }
    // Moves every shape drawn since the last bake into the baked texture.
    // False when baking is off or no target could be made (the shapes then keep
    // being drawn one by one).
    bool bake();
    // Vertices already in the baked texture (the first ones of getVertices()).
    std::size_t getBakedVertexCount() const { return _bakedVertices; }

    std::size_t getVertexCount() const { return _vertices.size(); }
    std::size_t getTriangleCount() const { return _indices.size() / 3; }
    // Node-space vertices (before the draw-time transform); colours premultiplied.
    const std::vector<V2F_C4B_T2F>& getVertices() const { return _vertices; }
    const std::vector<uint16_t>& getIndices() const { return _indices; }

    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    DrawNode() = default;
    // Queues the shapes from batch `firstBatch` on under the transform.
    void submit(Renderer* renderer, const AffineTransform& transform, std::size_t firstBatch, bool tinted);
    // One shape's vertices; a batch holds at most 65536 vertices (16-bit indices).
    uint16_t reserveVertices(std::size_t count);
    void addFan(const Vec2& centre, float radius, float fromAngle, float sweep, const Color4B& inner,
                const Color4B& outer, int steps);

    struct Batch {
        std::size_t firstVertex = 0;
        std::size_t firstIndex = 0;
    };
    std::vector<V2F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;  // relative to the batch's first vertex
    std::vector<Batch> _batches;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;

    std::vector<V2F_C4B_T2F> _worldVertices;
    std::vector<TrianglesCommand> _commands;

    Rect _bakeArea;
    RefPtr<RenderTexture> _baked;
    // Shapes of the first _bakedBatches batches (_bakedVertices vertices) are in _baked.
    std::size_t _bakedBatches = 0;
    std::size_t _bakedVertices = 0;
    bool _bakeFailed = false;
};

}  // namespace eng
