#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/base/RefPtr.h"

namespace eng {

class Texture2D;

// A rectangle of a texture plus how it sits in the original (untrimmed)
// picture. rect is in texture pixels, origin top-left, y down; when rotated the
// rect is as stored in the atlas (width and height of the unrotated picture,
// stored turned 90 degrees clockwise). offset = centre of the trimmed rect minus
// centre of the original, y up.
class SpriteFrame : public Ref {
public:
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated,
                               const Vec2& offset, const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize);
    ~SpriteFrame() override;

    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect) { _rect = rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSize() const { return _originalSize; }
    // The texture, loaded through the cache on first use for a frame made from a file name.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    SpriteFrame* clone() const;

private:
    SpriteFrame() = default;
    // A new autoreleased frame with this geometry and no texture yet; null when out of memory.
    static SpriteFrame* make(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize);

    Rect _rect;
    bool _rotated = false;
    Vec2 _offset;
    Size _originalSize;
    RefPtr<Texture2D> _texture;
    std::string _textureFilename;
};

}  // namespace eng
