/*
 * Builds frames that pair a texture rectangle with its place in the untrimmed picture. The create
 * functions go through make(), which sets the geometry and autoreleases the frame, so a caller
 * that keeps one must retain it. A frame holds its texture from the start or just a file name,
 * which getTexture() resolves through the texture cache.
 */
#include "engine/render/SpriteFrame.h"

#include <new>

#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    return create(filename, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated,
                                 const Vec2& offset, const Size& originalSize) {
    SpriteFrame* f = make(rect, rotated, offset, originalSize);
    if (f) f->_textureFilename = filename;
    return f;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    return createWithTexture(texture, rect, false, Vec2::ZERO, rect.size);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated,
                                            const Vec2& offset, const Size& originalSize) {
    if (!texture) return nullptr;
    SpriteFrame* f = make(rect, rotated, offset, originalSize);
    if (f) f->setTexture(texture);
    return f;
}

SpriteFrame* SpriteFrame::make(const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize) {
    auto* f = new (std::nothrow) SpriteFrame();
    if (!f) return nullptr;
    f->_rect = rect;
    f->_rotated = rotated;
    f->_offset = offset;
    f->_originalSize = originalSize;
    f->autorelease();
    return f;
}

SpriteFrame::~SpriteFrame() {
    _texture = nullptr;
}

Texture2D* SpriteFrame::getTexture() {
    // A failed load leaves _texture null, so the next call asks the cache again.
    if (!_texture && !_textureFilename.empty()) {
        _texture = TextureCache::getInstance()->addImage(_textureFilename);
    }
    return _texture;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* f = make(_rect, _rotated, _offset, _originalSize);
    if (!f) return nullptr;
    f->_textureFilename = _textureFilename;
    // Copies the pointer as it is instead of calling getTexture(), so cloning a frame whose
    // picture is not loaded yet triggers no load.
    f->setTexture(_texture);
    return f;
}

}  // namespace eng
