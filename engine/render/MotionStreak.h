#pragma once

#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class Texture2D;

// A fading ribbon behind a moving node: every frame the streak's position
// (set by the game to follow something) adds a point when it has moved at
// least minSeg since the last one; each point fades out over `fade` seconds.
// The ribbon is strokeWidth wide and textured (u across, v along), tinted by
// the node colour. Points live in the parent's space, so moving the streak
// draws the trail instead of dragging it along.
class MotionStreak : public Node {
public:
    static MotionStreak* create(float fade, float minSeg, float strokeWidth, const Color3B& color,
                                const std::string& texturePath);
    static MotionStreak* create(float fade, float minSeg, float strokeWidth, const Color3B& color,
                                Texture2D* texture);
    ~MotionStreak() override;

    void setTexture(Texture2D* texture);
    Texture2D* getTexture() const { return _texture; }
    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    void tintWithColor(const Color3B& color) { setColor(color); }
    // Forgets the trail.
    void reset();

    float getFade() const { return _fade; }
    float getMinSeg() const { return _minSeg; }
    float getStroke() const { return _stroke; }
    void setStroke(float stroke) { _stroke = stroke; }
    std::size_t getPointCount() const { return _points.size(); }
    std::size_t getMaxPoints() const { return _maxPoints; }
    // Point i (0 = oldest) in the parent's space, and its remaining opacity 0..1.
    const Vec2& getPoint(std::size_t index) const { return _points[index].position; }
    float getPointState(std::size_t index) const { return _points[index].state; }
    const std::vector<V2F_C4B_T2F>& getVertices() const { return _vertices; }

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    MotionStreak() = default;
    bool initWithFade(float fade, float minSeg, float strokeWidth, const Color3B& color, Texture2D* texture);
    void buildVertices(const AffineTransform& toWorld);

    struct Point {
        Vec2 position;
        float state = 1.0f;
    };
    float _fade = 1.0f;
    float _minSeg = 0.0f;
    float _stroke = 1.0f;
    std::size_t _maxPoints = 2;
    std::vector<Point> _points;

    RefPtr<Texture2D> _texture;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    std::vector<V2F_C4B_T2F> _vertices;
    std::vector<uint16_t> _indices;
    TrianglesCommand _command;
};

}  // namespace eng
