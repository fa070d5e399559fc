#pragma once

#include <new>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/TrianglesCommand.h"

namespace eng {

class SpriteFrame;
class Texture2D;

// A nine-slice picture: the corners keep their size, the edges stretch along
// one axis and the centre along both, so the picture can take any preferred
// size. capInsets is the centre rectangle in the picture's pixels (origin
// top-left); an empty one means the middle third.
class Scale9Sprite : public Node {
public:
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& filename);
    static Scale9Sprite* create(const std::string& filename, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& filename);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets = Rect::ZERO);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name,
                                                   const Rect& capInsets = Rect::ZERO);
    ~Scale9Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& filename, const Rect& rect, const Rect& capInsets);
    bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    // Same as setContentSize.
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return _contentSize; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setContentSize(const Size& size) override;

    void setBlendFunc(const BlendFunc& blend) { _blend = blend; }
    const BlendFunc& getBlendFunc() const { return _blend; }
    void setOpacity(uint8_t opacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    Texture2D* getTexture() const { return _texture; }

    void draw(Renderer* renderer, const AffineTransform& transform, uint32_t flags) override;

protected:
    Scale9Sprite() = default;
    // Allocates, runs init, autoreleases; null when init fails.
    template <class Init>
    static Scale9Sprite* make(Init&& init) {
        auto* s = new (std::nothrow) Scale9Sprite();
        if (s && init(s)) {
            s->autorelease();
            return s;
        }
        delete s;
        return nullptr;
    }
    bool initWithTextureRect(Texture2D* texture, const Rect& rect, bool rotated, const Rect& capInsets);
    void rebuildQuads();

    RefPtr<Texture2D> _texture;
    Rect _rect;  // the picture inside the texture (pixels, top-left origin)
    bool _rotated = false;
    Rect _capInsets;
    Size _originalSize;
    BlendFunc _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    V2F_C4B_T2F_Quad _quads[9];
    V2F_C4B_T2F_Quad _worldQuads[9];
    int _quadCount = 0;
    TrianglesCommand _command;
};

}  // namespace eng
