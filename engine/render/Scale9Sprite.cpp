/*
 * Draws a picture cut into a three by three grid whose middle column and row stretch. The init
 * methods settle a texture, a rectangle within it and the cap insets, and rebuildQuads turns
 * these, the content size and the displayed colour into at most nine quads in node space. Each
 * method here that changes one of those inputs ends in rebuildQuads, so the quads are current by
 * the time draw runs. draw only moves copies of them into world space and queues one command.
 */
#include "engine/render/Scale9Sprite.h"

#include <algorithm>
#include <new>

#include "engine/base/Log.h"
#include "engine/core/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

// Gives a node without a texture, for which rebuildQuads makes no quads, so draw queues nothing.
Scale9Sprite* Scale9Sprite::create() {
    return make([](Scale9Sprite* s) { return s->init(); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& filename) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(filename, Rect::ZERO, Rect::ZERO); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& filename, const Rect& rect, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(filename, rect, capInsets); });
}
// Same as the overload above with the whole texture as the picture; the zero rect stands for that.
Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& filename) {
    return make([&](Scale9Sprite* s) { return s->initWithFile(filename, Rect::ZERO, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}
// If the cache returns null for the name, initWithSpriteFrame logs it and fails, and the result is
// null.
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return make([&](Scale9Sprite* s) {
        return s->initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name), capInsets);
    });
}

Scale9Sprite::~Scale9Sprite() {
    _texture = nullptr;
}

bool Scale9Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Scale9Sprite::initWithFile(const std::string& filename, const Rect& rect, const Rect& capInsets) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) {
        log("Scale9Sprite: cannot load %s", filename.c_str());
        return false;
    }
    // A rect without a positive width and height means the whole texture.
    const Rect r =
        rect.size.width > 0 && rect.size.height > 0 ? rect : Rect(Vec2::ZERO, texture->getContentSize());
    return initWithTextureRect(texture, r, false, capInsets);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (!frame || !frame->getTexture()) {
        log("Scale9Sprite: no sprite frame");
        return false;
    }
    return initWithTextureRect(frame->getTexture(), frame->getRect(), frame->isRotated(), capInsets);
}

bool Scale9Sprite::initWithTextureRect(Texture2D* texture, const Rect& rect, bool rotated,
                                       const Rect& capInsets) {
    if (!init()) return false;
    if (rotated) {
        // Sheets we make are never rotated; a rotated frame would need per-slice remapping.
        log("Scale9Sprite: rotated frames are drawn unsliced");
    }
    _texture = texture;
    _rect = rect;
    _rotated = rotated;
    // Has to be set before setCapInsets, which fits the insets into this size. setContentSize then
    // rebuilds the quads at the picture's natural size.
    _originalSize = rect.size;
    setCapInsets(capInsets);
    setContentSize(_originalSize);
    return true;
}

// Insets are measured from the picture's own top-left corner, not the texture's. Given an empty
// rectangle, a 30 x 30 picture gets (10, 10, 10, 10).
void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    const float w = _originalSize.width, h = _originalSize.height;
    if (capInsets.size.width <= 0 || capInsets.size.height <= 0) {
        _capInsets = Rect(w / 3, h / 3, w / 3, h / 3);
    } else {
        // Keep the centre inside the picture.
        const float x = clampf(capInsets.origin.x, 0, w), y = clampf(capInsets.origin.y, 0, h);
        // With a picture 30 wide, an inset at x = 20 and 20 wide is cut to 10. One starting at or
        // past the right edge ends up with no width, and rebuildQuads leaves that column out.
        _capInsets =
            Rect(x, y, std::min(capInsets.size.width, w - x), std::min(capInsets.size.height, h - y));
    }
    rebuildQuads();
}

void Scale9Sprite::setContentSize(const Size& size) {
    // The base class goes first because rebuildQuads reads the new size from _contentSize.
    Node::setContentSize(size);
    rebuildQuads();
}

void Scale9Sprite::rebuildQuads() {
    // Reset before the early return, so that a sprite without a texture or picture size draws
    // nothing instead of old quads.
    _quadCount = 0;
    if (!_texture || _originalSize.width <= 0 || _originalSize.height <= 0) return;
    const float texW = float(_texture->getPixelsWide()), texH = float(_texture->getPixelsHigh());
    const float W = _contentSize.width, H = _contentSize.height;

    // Source slices in picture pixels: left..right columns, top..bottom rows.
    const float srcX[4] = {0, _capInsets.getMinX(), _capInsets.getMaxX(), _originalSize.width};
    const float srcY[4] = {0, _capInsets.getMinY(), _capInsets.getMaxY(), _originalSize.height};
    // Destination: corners keep their size unless the target is smaller than both corners.
    float left = srcX[1], right = srcX[3] - srcX[2];
    float top = srcY[1], bottom = srcY[3] - srcY[2];
    // Two 10 pixel corners in a width of 15 give k = 0.75, so each shrinks to 7.5 and nothing is
    // left for the middle. Without this the corners would overlap.
    if (left + right > W && left + right > 0) {
        const float k = W / (left + right);
        left *= k;
        right *= k;
    }
    // Worked out apart from the width, so corners may be squeezed along one axis and keep their
    // size along the other.
    if (top + bottom > H && top + bottom > 0) {
        const float k = H / (top + bottom);
        top *= k;
        bottom *= k;
    }
    const float dstX[4] = {0, left, W - right, W};
    // y up: row 0 (picture top) is at the top of the node.
    const float dstY[4] = {H, H - top, bottom, 0};

    const unsigned a = _displayedOpacity;
    Color4B c(_displayedColor, _displayedOpacity);
    // The vertex colour must match the texture's form, so the tint is scaled by opacity: 200 at
    // opacity 128 becomes 100. Alpha itself is left alone.
    if (_texture->hasPremultipliedAlpha()) {
        c.r = uint8_t(c.r * a / 255);
        c.g = uint8_t(c.g * a / 255);
        c.b = uint8_t(c.b * a / 255);
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Slices with no area on the node or in the picture are left out, so _quadCount can be
            // below nine and the quads are packed without gaps.
            if (dstX[col + 1] - dstX[col] <= 0 || dstY[row] - dstY[row + 1] <= 0) continue;
            if (srcX[col + 1] - srcX[col] <= 0 || srcY[row + 1] - srcY[row] <= 0) continue;
            // Stretched slices sample half a texel inside, so the filter does not smear the
            // neighbouring slice's edge across the stretched area.
            const float insetX = col == 1 ? 0.5f : 0.0f, insetY = row == 1 ? 0.5f : 0.0f;
            // For a picture at x = 64 in a texture 256 wide, with the middle column starting at
            // 10, u0 is (64 + 10 + 0.5) / 256, about 0.291.
            const float u0 = (_rect.origin.x + srcX[col] + insetX) / texW;
            const float u1 = (_rect.origin.x + srcX[col + 1] - insetX) / texW;
            const float v0 = (_rect.origin.y + srcY[row] + insetY) / texH;
            const float v1 = (_rect.origin.y + srcY[row + 1] - insetY) / texH;
            V2F_C4B_T2F_Quad& q = _quads[_quadCount++];
            // v grows down the picture while y grows up the node, so the top corners take v0, the
            // smaller value.
            q.tl = {Vec2(dstX[col], dstY[row]), c, {u0, v0}};
            q.tr = {Vec2(dstX[col + 1], dstY[row]), c, {u1, v0}};
            q.bl = {Vec2(dstX[col], dstY[row + 1]), c, {u0, v1}};
            q.br = {Vec2(dstX[col + 1], dstY[row + 1]), c, {u1, v1}};
        }
    }
}

// Colour and opacity are baked into the vertices, so a change shows only after a rebuild, which
// must follow the base call that updates the displayed values.
void Scale9Sprite::setOpacity(uint8_t opacity) {
    Node::setOpacity(opacity);
    rebuildQuads();
}

void Scale9Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    rebuildQuads();
}

// Covers changes handed down by a parent, which don't pass through setOpacity.
void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    rebuildQuads();
}

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    rebuildQuads();
}

void Scale9Sprite::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    if (_quadCount == 0 || _displayedOpacity == 0) return;
    for (int i = 0; i < _quadCount; ++i) {
        // Copies colours and texture coordinates along with the positions, which are then
        // replaced. _quads stays in node space, so transforms don't pile up from frame to frame.
        _worldQuads[i] = _quads[i];
        _worldQuads[i].tl.vertices = transform.apply(_quads[i].tl.vertices);
        _worldQuads[i].tr.vertices = transform.apply(_quads[i].tr.vertices);
        _worldQuads[i].bl.vertices = transform.apply(_quads[i].bl.vertices);
        _worldQuads[i].br.vertices = transform.apply(_quads[i].br.vertices);
    }
    // All slices share one texture and blend, so a single command carries them.
    _command.initQuads(_globalZOrder, _texture, nullptr, _blend, _worldQuads, std::size_t(_quadCount));
    renderer->addCommand(&_command);
}

}  // namespace eng
