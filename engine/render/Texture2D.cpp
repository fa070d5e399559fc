#include "engine/render/Texture2D.h"

#include <atomic>
#include <new>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/Image.h"

namespace eng {

namespace {
std::atomic<bool> g_glAvailable{false};
// Textures are uploaded on the main thread only; atomic so a reader elsewhere is defined.
std::atomic<uint64_t> g_contentGeneration{0};
Texture2D* g_white = nullptr;
}  // namespace

uint64_t Texture2D::getContentGeneration() {
    return g_contentGeneration.load();
}

void Texture2D::setGLAvailable(bool available) {
    g_glAvailable = available;
}
bool Texture2D::isGLAvailable() {
    return g_glAvailable;
}

Texture2D* Texture2D::getWhiteTexture() {
    if (!g_glAvailable) return nullptr;
    if (!g_white) {
        const uint8_t white[4] = {255, 255, 255, 255};
        g_white = new (std::nothrow) Texture2D();
        if (!g_white || !g_white->initWithData(white, PixelFormat::RGBA8888, 1, 1)) {
            delete g_white;
            g_white = nullptr;
        }
    }
    return g_white;
}

void Texture2D::releaseWhiteTexture() {
    safeRelease(g_white);
}

Texture2D* Texture2D::create() {
    auto* t = new (std::nothrow) Texture2D();
    if (t) t->autorelease();
    return t;
}

Texture2D* Texture2D::createWithImage(Image* image) {
    auto* t = new (std::nothrow) Texture2D();
    if (t && t->initWithImage(image)) {
        t->autorelease();
        return t;
    }
    delete t;
    return nullptr;
}

Texture2D::~Texture2D() {
    if (_name && g_glAvailable) glDeleteTextures(1, &_name);
}

bool Texture2D::initWithImage(Image* image) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
        log("Texture2D: no image");
        return false;
    }
    if (image->isHeaderOnly() || !g_glAvailable) {
        _pixelsWide = image->getWidth();
        _pixelsHigh = image->getHeight();
        _format = PixelFormat::RGBA8888;
        _premultiplied = true;
        return true;
    }
    if (image->hasAlpha() && !image->isPremultipliedAlpha()) image->premultiplyAlpha();
    return initWithData(image->getData(), PixelFormat::RGBA8888, image->getWidth(), image->getHeight(),
                        image->isPremultipliedAlpha() || !image->hasAlpha());
}

bool Texture2D::initWithData(const void* data, PixelFormat format, int pixelsWide, int pixelsHigh,
                             bool premultiplied) {
    if (pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > Image::kMaxDimension ||
        pixelsHigh > Image::kMaxDimension) {
        log("Texture2D: bad size %d x %d", pixelsWide, pixelsHigh);
        return false;
    }
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _format = format;
    _premultiplied = premultiplied;
    if (!g_glAvailable) return true;

    ++g_contentGeneration;
    if (!_name) glGenTextures(1, &_name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    const GLenum glFormat = format == PixelFormat::A8 ? GL_ALPHA : GL_RGBA;
    glPixelStorei(GL_UNPACK_ALIGNMENT, format == PixelFormat::A8 ? 1 : 4);
    glTexImage2D(GL_TEXTURE_2D, 0, glFormat, pixelsWide, pixelsHigh, 0, glFormat, GL_UNSIGNED_BYTE, data);
    applyParameters();
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        log("Texture2D: upload of %d x %d failed (GL error 0x%x)", pixelsWide, pixelsHigh, err);
        return false;
    }
    return true;
}

bool Texture2D::updateWithData(const void* data, int x, int y, int width, int height) {
    if (!data || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _pixelsWide ||
        y + height > _pixelsHigh) {
        return false;
    }
    if (!g_glAvailable || !_name) return true;
    ++g_contentGeneration;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    const GLenum glFormat = _format == PixelFormat::A8 ? GL_ALPHA : GL_RGBA;
    glPixelStorei(GL_UNPACK_ALIGNMENT, _format == PixelFormat::A8 ? 1 : 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormat, GL_UNSIGNED_BYTE, data);
    return true;
}

std::size_t Texture2D::getByteSize() const {
    const std::size_t bpp = _format == PixelFormat::A8 ? 1 : 4;
    return std::size_t(_pixelsWide) * std::size_t(_pixelsHigh) * bpp;
}

void Texture2D::applyParameters() {
    if (!g_glAvailable || !_name) return;
    glBindTexture(GL_TEXTURE_2D, _name);
    const GLint filter = _antialias ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = _repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Texture2D::setAntiAliasTexParameters() {
    _antialias = true;
    applyParameters();
}

void Texture2D::setAliasTexParameters() {
    _antialias = false;
    applyParameters();
}

void Texture2D::setRepeat(bool repeat) {
    _repeat = repeat;
    applyParameters();
}

}  // namespace eng
