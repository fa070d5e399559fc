#pragma once

#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class Sprite;

// Shows part of a sprite by percentage (0..100).
//   RADIAL: a pie swept clockwise from 12 o'clock around the midpoint
//           (counter-clockwise with reverse direction).
//   BAR:    a rectangle growing from the midpoint; barChangeRate says which
//           axes grow ((1, 0): horizontal only, (0, 1): vertical only).
// Geometry is computed in the unit square of the sprite's quad, so trimmed
// and rotated atlas frames work.
class ProgressTimer : public Node {
public:
    enum class Type { RADIAL, BAR };

    static ProgressTimer* create(Sprite* sprite);
    ~ProgressTimer() override;

    void setType(Type type);
    Type getType() const { return _type; }
    void setPercentage(float percentage);
    float getPercentage() const { return _percentage; }
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return _sprite; }
    void setReverseDirection(bool reverse);
    bool isReverseDirection() const { return _reverse; }
    // Radial: the pie's centre. Bar: where the bar grows from. Unit square.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return _midpoint; }
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return _barChangeRate; }

    // The node's colour and opacity multiply the sprite's own.

    // The radial pie as a triangle fan in the unit square: the midpoint, then
    // the boundary from 12 o'clock to the end of the sweep. Empty at 0 %.
    static std::vector<Vec2> radialFan(float percentage, const Vec2& midpoint, bool reverse);
    // The visible rectangle of a bar in the unit square (zero size at 0 % on a growing axis).
    static Rect barRect(float percentage, const Vec2& midpoint, const Vec2& barChangeRate);

    // Node-space vertices of the last geometry update (for tests and stats).
    const std::vector<V2F_C4B_T2F>& getVertices() const { return _vertices; }

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    ProgressTimer() = default;
    bool initWithSprite(Sprite* sprite);
    void updateGeometry();
    V2F_C4B_T2F vertexAt(const Vec2& unit, const Color4B& color) const;

    Type _type = Type::RADIAL;
    float _percentage = 0.0f;
    RefPtr<Sprite> _sprite;
    bool _reverse = false;
    Vec2 _midpoint{0.5f, 0.5f};
    Vec2 _barChangeRate{1.0f, 1.0f};

    std::vector<V2F_C4B_T2F> _vertices;  // node space
    std::vector<uint16_t> _indices;
    std::vector<V2F_C4B_T2F> _worldVertices;
    TrianglesCommand _command;
};

}  // namespace eng
