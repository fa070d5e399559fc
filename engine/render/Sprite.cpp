/*
 * Draws one rectangle of a texture as a single quad. The init and set methods end up in
 * setTextureRect, which stores the rectangle and refreshes three parts of _quad: positions,
 * texture coordinates and colours. Flips redo the first two, and colour or opacity changes redo
 * only the last. _quad stays in node space; draw turns a copy of it into world space and queues
 * it. Sprite frames add an offset and an untrimmed size, so that a trimmed picture keeps its place
 * within the full one.
 */
#include "engine/render/Sprite.h"

#include <new>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"

namespace eng {

Sprite::Sprite() = default;

Sprite::~Sprite() {
    _texture = nullptr;
}

Sprite* Sprite::create() {
    return make([](Sprite* s) { return s->init(); });
}
Sprite* Sprite::create(const std::string& filename) {
    return make([&](Sprite* s) { return s->initWithFile(filename); });
}
Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return make([&](Sprite* s) { return s->initWithFile(filename, rect); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return make([&](Sprite* s) { return s->initWithTexture(texture); });
}
Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return make([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}
Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return make([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
    return make([&](Sprite* s) { return s->initWithSpriteFrameName(name); });
}

// Allowed without a texture: the empty rect makes draw return early until a texture or a rect is
// set.
bool Sprite::init() {
    return initWithTexture(nullptr, Rect::ZERO, false);
}

// Null is refused here because the rect is taken from the texture's size; the overload with a rect
// accepts it.
bool Sprite::initWithTexture(Texture2D* texture) {
    if (!texture) {
        log("Sprite: no texture");
        return false;
    }
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()), false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Flips and offset are reset before setTextureRect, since building the quad reads them.
    _flippedX = _flippedY = false;
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    _blend = BlendFunc::ALPHA_PREMULTIPLIED;
    // Must come before setTextureRect, which needs the texture's pixel size for the coordinates
    // and its alpha form for the colours.
    _texture = texture;
    setTextureRect(rect, rotated, rect.size);
    return true;
}

bool Sprite::initWithFile(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) {
        log("Sprite: cannot load %s", filename.c_str());
        return false;
    }
    return initWithTexture(texture);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    if (!texture) {
        log("Sprite: cannot load %s", filename.c_str());
        return false;
    }
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame || !frame->getTexture()) {
        log("Sprite: no sprite frame");
        return false;
    }
    // This call treats the frame as untrimmed and zeroes the offset, so setSpriteFrame has to
    // follow it to bring in the frame's offset and original size.
    if (!initWithTexture(frame->getTexture(), frame->getRect(), frame->isRotated())) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& name) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (!frame) return false;
    return initWithSpriteFrame(frame);
}

void Sprite::setTexture(Texture2D* texture) {
    _texture = texture;
    // A null texture keeps the old rect and size. The colours are still redone below, because
    // updateColor treats a missing texture as premultiplied.
    if (texture)
        setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()), false, texture->getContentSize());
    updateColor();
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = TextureCache::getInstance()->addImage(filename);
    // If the file can't be loaded, the sprite keeps the texture it has.
    if (texture) setTexture(texture);
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// rect is the part that is drawn, and untrimmedSize becomes the content size. For a rotated frame
// the rect's width and height are those of the upright picture, not of the area it takes up in the
// texture.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rect = rect;
    _rectRotated = rotated;
    // Comes before updateQuadVertices, which places the rect relative to _contentSize.
    setContentSize(untrimmedSize);
    updateQuadVertices();
    updateQuadTexCoords();
    updateColor();
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    // Stored before setTextureRect, which uses it to place the quad.
    _unflippedOffsetPositionFromCenter = frame->getOffset();
    Texture2D* texture = frame->getTexture();
    if (texture != _texture) _texture = texture;
    setTextureRect(frame->getRect(), frame->isRotated(), frame->getOriginalSize());
}

// If the cache returns null for the name, the overload above ignores it and the sprite stays as it
// was.
void Sprite::setSpriteFrame(const std::string& name) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(name));
}

// Builds a frame from the sprite's present state instead of returning the one that was set, so
// compare frames with isFrameDisplayed and not by pointer.
SpriteFrame* Sprite::getSpriteFrame() const {
    if (!_texture) return nullptr;
    return SpriteFrame::createWithTexture(_texture, _rect, _rectRotated, _unflippedOffsetPositionFromCenter,
                                          _contentSize);
}

// Offset and original size take no part: two frames showing the same area of the same texture
// count as equal.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) return false;
    return frame->getTexture() == _texture && frame->getRect() == _rect && frame->isRotated() == _rectRotated;
}

// Positions are redone as well as coordinates, because a trimmed frame's offset changes sides when
// flipped.
void Sprite::setFlippedX(bool flipped) {
    if (_flippedX == flipped) return;
    _flippedX = flipped;
    updateQuadVertices();
    updateQuadTexCoords();
}

void Sprite::setFlippedY(bool flipped) {
    if (_flippedY == flipped) return;
    _flippedY = flipped;
    updateQuadVertices();
    updateQuadTexCoords();
}

void Sprite::updateQuadVertices() {
    // A trimmed frame sits off-centre inside the untrimmed content; flipping mirrors that offset too.
    Vec2 offset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) offset.x = -offset.x;
    if (_flippedY) offset.y = -offset.y;
    // Turns an offset between centres into a lower-left corner. Content 100 wide, rect 60 wide and
    // offset 10 give 10 + 20 = 30, so the quad spans 30 to 90. Flipped, it is -10 + 20 = 10,
    // spanning 10 to 70, the exact mirror image.
    _offsetPosition.x = offset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = offset.y + (_contentSize.height - _rect.size.height) / 2;
    const float x1 = _offsetPosition.x, y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width, y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec2(x1, y1);
    _quad.br.vertices = Vec2(x2, y1);
    _quad.tl.vertices = Vec2(x1, y2);
    _quad.tr.vertices = Vec2(x2, y2);
}

void Sprite::updateQuadTexCoords() {
    // Without a size to divide by, the corners get the plain 0 to 1 range, and flips aren't
    // applied.
    if (!_texture) {
        _quad.tl.texCoords = {0, 0};
        _quad.bl.texCoords = {0, 1};
        _quad.tr.texCoords = {1, 0};
        _quad.br.texCoords = {1, 1};
        return;
    }
    const float w = float(_texture->getPixelsWide()), h = float(_texture->getPixelsHigh());
    // Avoids a division by zero; the former coordinates stay in place.
    if (w <= 0 || h <= 0) return;
    if (!_rectRotated) {
        const float left = _rect.origin.x / w, right = (_rect.origin.x + _rect.size.width) / w;
        const float top = _rect.origin.y / h, bottom = (_rect.origin.y + _rect.size.height) / h;
        _quad.tl.texCoords = {left, top};
        _quad.bl.texCoords = {left, bottom};
        _quad.tr.texCoords = {right, top};
        _quad.br.texCoords = {right, bottom};
    } else {
        // Stored turned 90 degrees clockwise: the picture's top edge is the atlas rect's right edge.
        const float left = _rect.origin.x / w, right = (_rect.origin.x + _rect.size.height) / w;
        const float top = _rect.origin.y / h, bottom = (_rect.origin.y + _rect.size.width) / h;
        // A 60 x 40 picture takes up 40 x 60 pixels in the texture, hence the exchanged width and
        // height above. Its top-left corner reads the area's top-right, and its top-right corner
        // the bottom-right.
        _quad.tl.texCoords = {right, top};
        _quad.bl.texCoords = {left, top};
        _quad.tr.texCoords = {right, bottom};
        _quad.br.texCoords = {left, bottom};
    }
    // Swapping finished corners works the same for upright and rotated frames, and with both flips
    // set the picture turns by 180 degrees.
    if (_flippedX) {
        std::swap(_quad.tl.texCoords, _quad.tr.texCoords);
        std::swap(_quad.bl.texCoords, _quad.br.texCoords);
    }
    if (_flippedY) {
        std::swap(_quad.tl.texCoords, _quad.bl.texCoords);
        std::swap(_quad.tr.texCoords, _quad.br.texCoords);
    }
}

void Sprite::updateColor() {
    const unsigned a = _displayedOpacity;
    Color4B c(_displayedColor, _displayedOpacity);
    // Scales the tint by opacity to suit premultiplied blending: 100 at opacity 51 becomes 100 *
    // 51 / 255 = 20. A texture with straight alpha keeps the full tint and passes opacity in alpha
    // only.
    if (!_texture || _texture->hasPremultipliedAlpha()) {
        c.r = uint8_t(c.r * a / 255);
        c.g = uint8_t(c.g * a / 255);
        c.b = uint8_t(c.b * a / 255);
    }
    _quad.tl.colors = _quad.bl.colors = _quad.tr.colors = _quad.br.colors = c;
}

void Sprite::setOpacity(uint8_t opacity) {
    // The base call has to come first, as updateColor reads the displayed values and not the
    // argument.
    Node::setOpacity(opacity);
    updateColor();
}

void Sprite::setColor(const Color3B& color) {
    Node::setColor(color);
    updateColor();
}

// Reached when a parent's opacity changes, in which case setOpacity on this sprite isn't called.
void Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    updateColor();
}

void Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    updateColor();
}

void Sprite::draw(Renderer* renderer, const AffineTransform& transform, uint32_t /*flags*/) {
    // Nothing is queued for an empty rect or a fully transparent sprite.
    if (_rect.size.width <= 0 || _rect.size.height <= 0 || _displayedOpacity == 0) return;
    // Works on a copy so that _quad isn't transformed again on the next draw. There is one
    // _worldQuad and one _command per sprite, so a second draw before rendering overwrites the
    // first.
    _worldQuad = _quad;
    _worldQuad.tl.vertices = transform.apply(_quad.tl.vertices);
    _worldQuad.bl.vertices = transform.apply(_quad.bl.vertices);
    _worldQuad.tr.vertices = transform.apply(_quad.tr.vertices);
    _worldQuad.br.vertices = transform.apply(_quad.br.vertices);
    _command.initQuads(_globalZOrder, _texture, _program, _blend, &_worldQuad, 1);
    renderer->addCommand(&_command);
}

std::string Sprite::describe() const {
    std::string text = Node::describe();
    // The path is added only when there is a texture and its path isn't empty.
    if (_texture && !_texture->getPath().empty()) text += " texture=" + _texture->getPath();
    return text;
}

}  // namespace eng
