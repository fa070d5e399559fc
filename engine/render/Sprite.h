#pragma once

#include <new>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class GLProgram;
class SpriteFrame;
class Texture2D;

// A textured quad. Points equal texture pixels. All sprites of one atlas with
// the same blend and program end up in one draw call when they are drawn one
// after another.
class Sprite : public Node {
public:
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Sprite* createWithSpriteFrameName(const std::string& name);
    ~Sprite() override;

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);
    virtual bool initWithSpriteFrame(SpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const std::string& name);

    // The whole texture becomes the rect (content size = texture size).
    virtual void setTexture(Texture2D* texture);
    void setTexture(const std::string& filename);
    Texture2D* getTexture() const { return _texture; }
    // rect in texture pixels, origin top-left; content size becomes the rect's size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }

    virtual void setSpriteFrame(SpriteFrame* frame);
    void setSpriteFrame(const std::string& name);
    // A new frame describing what is shown now (autoreleased).
    SpriteFrame* getSpriteFrame() const;
    bool isFrameDisplayed(SpriteFrame* frame) const;

    void setFlippedX(bool flipped) override;
    bool isFlippedX() const override { return _flippedX; }
    void setFlippedY(bool flipped) override;
    bool isFlippedY() const override { return _flippedY; }

    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setGLProgram(GLProgram* program) { _program = program; }
    GLProgram* getGLProgram() const { return _program; }

    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;
    std::string describe() const override;

    // Corners in node space (before the draw-time transform).
    const V2F_C4B_T2F_Quad& getQuad() const { return _quad; }
    // Offset of the trimmed rect inside the untrimmed content (y up).
    const Vec2& getOffsetPosition() const { return _offsetPosition; }

protected:
    Sprite();
    // Allocates, runs init, autoreleases; null when init fails.
    template <class Init>
    static Sprite* make(Init&& init) {
        auto* s = new (std::nothrow) Sprite();
        if (s && init(s)) {
            s->autorelease();
            return s;
        }
        delete s;
        return nullptr;
    }
    void updateQuadVertices();
    void updateQuadTexCoords();
    void updateColor();

    RefPtr<Texture2D> _texture;
    GLProgram* _program = nullptr;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    bool _flippedX = false;
    bool _flippedY = false;
    V2F_C4B_T2F_Quad _quad;       // node space
    V2F_C4B_T2F_Quad _worldQuad;  // what the last draw queued
    TrianglesCommand _command;
};

}  // namespace eng
