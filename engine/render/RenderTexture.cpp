/*
 * Draws nodes into an off-screen frame buffer and hands the result out as a sprite, an image or a
 * file. A begin call opens a renderer group and queues the Begin command, visitNode lets nodes
 * queue their drawing behind it, and end queues the End command, closes the group and renders at
 * once. _began enforces that order, and _renderer is set only between the two calls. newImage
 * reads the buffer back, or paints a flat picture from _lastClear when it can't, and the save
 * methods encode what newImage returns.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <new>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/Renderer.h"
#include "engine/render/FrameBuffer.h"
#include "engine/render/GLRenderer.h"
#include "engine/render/Image.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace eng {

// Until autorelease the object belongs to this function, so a failed init has to delete it; delete
// also accepts the null of a failed allocation.
RenderTexture* RenderTexture::create(int width, int height) {
    auto* rt = new (std::nothrow) RenderTexture();
    if (rt && rt->initWithSize(width, height)) {
        rt->autorelease();
        return rt;
    }
    delete rt;
    return nullptr;
}

RenderTexture::~RenderTexture() {
    _sprite = nullptr;
    _frameBuffer = nullptr;
}

// The size is checked before anything is allocated. A later failure leaves the object half set up,
// so a false result means it must be thrown away, as create does.
bool RenderTexture::initWithSize(int width, int height) {
    if (!Node::init()) return false;
    if (width <= 0 || height <= 0 || width > Image::kMaxDimension || height > Image::kMaxDimension) {
        log("RenderTexture: invalid size %d x %d", width, height);
        return false;
    }
    _width = width;
    _height = height;
    FrameBuffer* fb = FrameBuffer::create(width, height);
    if (!fb) return false;
    _frameBuffer = fb;
    Sprite* sprite = Sprite::createWithTexture(fb->getTexture());
    if (!sprite) return false;
    _sprite = sprite;
    // GL renders rows bottom-up.
    _sprite->setFlippedY(true);
    // The sprite starts at the node's own origin while the node is anchored in its middle. A 200 x
    // 100 target therefore covers (0, 0) to (200, 100) in node space, with the node's position at
    // (100, 50). The sprite is never added as a child, so visit has to draw it.
    _sprite->setAnchorPoint(Vec2::ZERO);
    _sprite->setPosition(Vec2::ZERO);
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    return true;
}

Texture2D* RenderTexture::getTexture() const {
    return _frameBuffer ? _frameBuffer->getTexture() : nullptr;
}

// Only stores the values. beginInternal reads them, so call this before begin; it then wins over
// setKeepMatrix until clearVirtualViewport.
void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _virtualViewport = true;
    _rtBegin = rtBegin;
    _fullRect = fullRect;
    _fullViewport = fullViewport;
}

// Asks for no colour clear, so _lastClear is passed on but neither used for clearing nor changed.
void RenderTexture::begin() {
    beginInternal(false, _lastClear);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    beginInternal(true, Color4F(r, g, b, a));
}

void RenderTexture::beginInternal(bool clear, const Color4F& color) {
    // A second begin would push another group and queue the same _beginCommand again, while end
    // pops only once.
    if (_began) {
        log("RenderTexture: invalid begin() while already begun");
        return;
    }
    _renderer = Director::getInstance()->getRenderer();
    if (!_renderer) return;
    _began = true;
    // Kept for newImage, which falls back on this colour when no pixels can be read.
    if (clear) _lastClear = color;

    const Size design = _renderer->getDesignSize();
    _beginCommand.phase = RenderTargetCommand::Phase::Begin;
    _beginCommand.target = _frameBuffer;
    _beginCommand.keepProjection = false;
    _beginCommand.clearColor = clear;
    // Depth and stencil are cleared even when the colour is kept.
    _beginCommand.clearDepthStencil = true;
    _beginCommand.color = color;
    if (_virtualViewport) {
        // Moving the viewport by -rtBegin does the cutting. With rtBegin (100, 50) and a 960 x 640
        // fullRect at the origin, the viewport starts at (-100, -50), so design point (100, 50)
        // lands on target pixel (0, 0).
        _beginCommand.viewport = Rect(-_rtBegin.x, -_rtBegin.y, _fullRect.size.width, _fullRect.size.height);
        _beginCommand.projection = GLRenderer::orthoProjection(_fullRect);
    } else if (_keepMatrix) {
        _beginCommand.viewport = Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height));
        _beginCommand.projection = GLRenderer::orthoProjection(Rect(0, 0, design.width, design.height));
    } else {
        _beginCommand.viewport = Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height));
        _beginCommand.projection =
            GLRenderer::orthoProjection(Rect(0, 0, static_cast<float>(_width), static_cast<float>(_height)));
    }
    // The group is opened before Begin is added, and end adds End before closing it, so both
    // commands share the group with the visited nodes' drawing. The renderer gets the address of a
    // member, so this object must live until end has rendered.
    _renderer->pushGroup(_globalZOrder);
    _renderer->addCommand(&_beginCommand);
}

void RenderTexture::visitNode(Node* node) {
    if (!_began || !node || !_renderer) return;
    AffineTransform parent =
        node->getParent() ? node->getParent()->getNodeToWorldTransform() : AffineTransform::IDENTITY;
    // The dirty flag makes the node work out its transform from the parent given here instead of
    // reusing a cached one.
    node->visit(_renderer, parent, kNodeFlagTransformDirty);
}

void RenderTexture::end() {
    if (!_began) return;
    _began = false;
    _endCommand.phase = RenderTargetCommand::Phase::End;
    _endCommand.target = _frameBuffer;
    _renderer->addCommand(&_endCommand);
    _renderer->popGroup();
    // Draw now: the visited nodes' commands would otherwise be overwritten
    // when the same nodes are visited again for the screen.
    _renderer->render();
    _renderer = nullptr;
}

// Call this outside a begin/end pair: within one the inner begin is refused, and the end here
// would close the outer pair.
void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

Image* RenderTexture::newImage() const {
    std::vector<uint8_t> pixels;
    if (!_frameBuffer || !_frameBuffer->readPixels(pixels)) {
        // No GL: the target holds nothing but what it was cleared to.
        pixels.assign(static_cast<size_t>(_width) * _height * 4, 0);
        // Adding 0.5 rounds to the nearest step: 0.5 becomes 127.5, then 128.
        auto channel = [](float v) { return static_cast<uint8_t>(clampf(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        const uint8_t c[4] = {channel(_lastClear.r), channel(_lastClear.g), channel(_lastClear.b),
                              channel(_lastClear.a)};
        for (size_t i = 0; i < pixels.size(); i += 4)
            std::copy(c, c + 4, pixels.begin() + static_cast<long>(i));
    } else {
        // Blending leaves premultiplied colour; files want straight alpha.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            unsigned a = pixels[i + 3];
            // Zero alpha can't be divided by, and full alpha would leave the colour as it is.
            if (a == 0 || a == 255) continue;
            // Divides the alpha back out, with a / 2 added for rounding: colour 64 at alpha 128
            // gives (16320 + 64) / 128 = 128. A colour larger than its alpha would pass 255, hence
            // the min.
            for (int k = 0; k < 3; ++k)
                pixels[i + k] = static_cast<uint8_t>(std::min(255u, (pixels[i + k] * 255u + a / 2) / a));
        }
    }
    auto* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithRawData(pixels.data(), _width, _height, false)) {
        delete image;
        return nullptr;
    }
    image->autorelease();
    return image;
}

// The two parts are joined as they are, with no separator put between them.
std::string RenderTexture::fullPathFor(const std::string& fileName) {
    if (FileUtils::isAbsolutePath(fileName)) return fileName;
    return FileUtils::getInstance()->getWritablePath() + fileName;
}

// An unknown extension is refused before any pixels are read. The name is otherwise passed on
// unchanged.
bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, const SaveCallback& callback) {
    std::string ext = FileUtils::getFileExtension(fileName);
    if (ext == ".png") return saveToFile(fileName, ImageFormat::PNG, isRGBA, callback);
    if (ext == ".jpg" || ext == ".jpeg") return saveToFile(fileName, ImageFormat::JPEG, false, callback);
    log("RenderTexture: cannot save '%s': not a .png or .jpg name", fileName.c_str());
    return false;
}

// The format given here decides the encoding; the file name's extension is not looked at.
bool RenderTexture::saveToFile(const std::string& fileName, ImageFormat format, bool isRGBA,
                               const SaveCallback& callback) {
    Image* image = newImage();
    if (!image) return false;
    std::vector<uint8_t> bytes;
    bool encoded =
        format == ImageFormat::PNG ? image->encodePNG(bytes, !isRGBA) : image->encodeJPEG(bytes, 90);
    std::string path = fullPathFor(fileName);
    // A failed encode skips the write, so no file is touched, and both failures end in the same
    // log line.
    if (!encoded || !FileUtils::getInstance()->writeDataToFileAtomically(bytes.data(), bytes.size(), path)) {
        log("RenderTexture: cannot save '%s'", path.c_str());
        return false;
    }
    // Runs before this method returns, so a caller's call-back may use the caller's local
    // variables.
    if (callback) callback(this, path);
    return true;
}

void RenderTexture::visit(Renderer* renderer, const AffineTransform& parentTransform, uint32_t parentFlags) {
    // A hidden node returns before its dirty flag is cleared, so a move made while hidden is still
    // picked up once it is shown.
    if (!_visible) return;
    uint32_t flags = parentFlags | (_selfFlags & kNodeFlagTransformDirty);
    if (flags & kNodeFlagTransformDirty) _modelViewTransform = parentTransform * getNodeToParentTransform();
    // Cleared only after flags has taken it over, as the children need to hear of the change too.
    _selfFlags &= ~kNodeFlagTransformDirty;
    sortAllChildren();
    std::size_t i = 0;
    // Relies on the sort above to stop at the first child that isn't negative. With orders -2, -1,
    // 0, 3 this loop draws two children, then comes the sprite, and the last loop goes on from i =
    // 2.
    for (; i < _children.size() && _children[i]->getLocalZOrder() < 0; ++i)
        _children[i]->visit(renderer, _modelViewTransform, flags);
    if (_sprite) {
        // The sprite isn't a child, so this node's global order has to be copied to it on each
        // visit.
        _sprite->setGlobalZOrder(_globalZOrder);
        _sprite->visit(renderer, _modelViewTransform, flags | kNodeFlagTransformDirty);
    }
    for (; i < _children.size(); ++i) _children[i]->visit(renderer, _modelViewTransform, flags);
}

}  // namespace eng
