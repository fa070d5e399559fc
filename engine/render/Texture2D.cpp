/*
 * Keeps a texture's size, format and sampling flags and, when GL is available, uploads the pixels
 * to a GL texture. initWithImage() chooses between compressed data, 16-bit pixels for big opaque
 * pictures and plain RGBA, then hands over to one of the two data initialisers. Without GL these
 * record the same facts and succeed, so code that needs just sizes still works. An upload attempt
 * raises a shared counter, and sampling flags are applied again after each full upload.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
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

// The result serves as both the internal and the pixel format of glTexImage2D, which OpenGL ES 2
// requires to match.
GLenum glFormatOf(Texture2D::PixelFormat format) {
    switch (format) {
        case Texture2D::PixelFormat::A8:
            return GL_ALPHA;
        case Texture2D::PixelFormat::RGB565:
            return GL_RGB;
        default:
            return GL_RGBA;
    }
}

GLenum glTypeOf(Texture2D::PixelFormat format) {
    return format == Texture2D::PixelFormat::RGB565 ? GL_UNSIGNED_SHORT_5_6_5 : GL_UNSIGNED_BYTE;
}

int bytesPerPixel(Texture2D::PixelFormat format) {
    switch (format) {
        case Texture2D::PixelFormat::A8:
            return 1;
        case Texture2D::PixelFormat::RGB565:
            return 2;
        default:
            return 4;
    }
}

bool wantsSixteenBits(const Image& image) {
    // RGB565 has no alpha bits, so a picture with alpha keeps 32 bits whatever its size.
    return !image.hasAlpha() &&
           long(image.getWidth()) * long(image.getHeight()) >= Texture2D::kSixteenBitMinPixels;
}

// RGBA8 to RGB565 with a 4 x 4 ordered dither, so that the sky's and the sea's soft
// gradients do not fall into bands.
std::vector<uint16_t> toRGB565(const uint8_t* rgba, int width, int height) {
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    std::vector<uint16_t> out(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rgba + std::size_t(y) * std::size_t(width) * 4;
        uint16_t* o = out.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x, p += 4) {
            // d runs from 0 to 15, so d >> 1 adds 0 to 7 and d >> 2 adds 0 to 3. Red 100 lies
            // halfway between steps 12 (96) and 13 (104): the 8 cells with d >= 8 lift it to 13,
            // the other 8 leave 12, and the average is right.
            const int d = kBayer[y & 3][x & 3];
            // Steps of 8 (red, blue) and 4 (green): the dither adds up to just under one step.
            const int r = std::min(255, p[0] + (d >> 1));
            // Without the clamp, 255 + 3 = 258 would give 258 >> 2 = 64, one more than six bits
            // hold, and would spill into red.
            const int g = std::min(255, p[1] + (d >> 2));
            const int b = std::min(255, p[2] + (d >> 1));
            o[x] = uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        }
    }
    return out;
}
}  // namespace

// Two equal readings mean that no upload was started in between. The counter covers all textures
// and does not tell which one changed.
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
    // Built on first use and kept by g_white's own reference, not the autorelease pool, until
    // releaseWhiteTexture(). After a failed init the pointer goes back to null, so the next call
    // tries again.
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
    // Deleting directly is right here because the object has not been autoreleased yet; it may
    // also be null.
    delete t;
    return nullptr;
}

Texture2D::~Texture2D() {
    // With GL marked unavailable there is no context to make the call in, so the name is just
    // forgotten.
    if (_name && g_glAvailable) glDeleteTextures(1, &_name);
}

bool Texture2D::initWithImage(Image* image) {
    if (!image || image->getWidth() <= 0 || image->getHeight() <= 0) {
        log("Texture2D: no image");
        return false;
    }
    // Compressed blocks have to go first: the paths below read plain pixels. The callee covers the
    // case without GL itself.
    if (image->isCompressed()) {
        return initWithCompressedData(image->getData(), image->getDataLen(), image->getCompressedGLFormat(),
                                      image->getWidth(), image->getHeight());
    }
    // Nothing is uploaded here, but the format follows the same rule as a real upload, so
    // getByteSize() reports the same number either way.
    if (image->isHeaderOnly() || !g_glAvailable) {
        _pixelsWide = image->getWidth();
        _pixelsHigh = image->getHeight();
        _format = wantsSixteenBits(*image) ? PixelFormat::RGB565 : PixelFormat::RGBA8888;
        _premultiplied = true;
        return true;
    }
    if (wantsSixteenBits(*image)) {
        std::vector<uint16_t> packed = toRGB565(image->getData(), image->getWidth(), image->getHeight());
        return initWithData(packed.data(), PixelFormat::RGB565, image->getWidth(), image->getHeight(), true);
    }
    // This changes the caller's image in place. The test keeps an image that is already
    // premultiplied from being multiplied twice, which would darken its soft edges.
    if (image->hasAlpha() && !image->isPremultipliedAlpha()) image->premultiplyAlpha();
    // An opaque picture counts as premultiplied, since multiplying by an alpha of 1 changes
    // nothing.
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
    // Set before any GL work, so they hold the requested values even when the upload then fails.
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _format = format;
    _premultiplied = premultiplied;
    if (!g_glAvailable) return true;

    ++g_contentGeneration;
    // An existing name is reused, so a second init replaces the contents without leaking the old
    // texture, and the name stays the same.
    if (!_name) glGenTextures(1, &_name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    const GLenum glFormat = glFormatOf(format);
    // Rows are tightly packed. With GL's default alignment of 4, an A8 row 3 pixels wide would be
    // read as 4 bytes and the picture would come out slanted. Pixel sizes of 1, 2 and 4 are all
    // legal alignments.
    glPixelStorei(GL_UNPACK_ALIGNMENT, bytesPerPixel(format));
#ifdef __EMSCRIPTEN__
    // WebGL's glGetError is a round trip that waits for the GPU process to finish all
    // queued work (SwiftShader: tens of ms for a big picture). The one failure left to
    // check for is a size this GL refuses; out of memory or a lost context are reported
    // by the browser itself.
    static GLint maxSide = 0;
    // The limit is asked for once and kept. If the query gives nothing, maxSide stays 0, the size
    // check is passed over and the next upload asks again.
    if (maxSide <= 0) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (maxSide > 0 && (pixelsWide > maxSide || pixelsHigh > maxSide)) {
        log("Texture2D: upload of %d x %d failed (this GL takes at most %d on a side)", pixelsWide,
            pixelsHigh, maxSide);
        return false;
    }
#endif
    glTexImage2D(GL_TEXTURE_2D, 0, glFormat, pixelsWide, pixelsHigh, 0, glFormat, glTypeOf(format), data);
    // Not optional: GL's default minifying filter expects mipmaps, and with level 0 alone the
    // texture would be incomplete and sample as black.
    applyParameters();
#ifndef __EMSCRIPTEN__
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        log("Texture2D: upload of %d x %d failed (GL error 0x%x)", pixelsWide, pixelsHigh, err);
        // The GL name stays in _name, and the destructor frees it when the creator deletes the
        // failed object.
        return false;
    }
#endif
    return true;
}

bool Texture2D::initWithCompressedData(const void* data, std::size_t bytes, uint32_t glFormat, int pixelsWide,
                                       int pixelsHigh) {
    if (!data || bytes == 0 || pixelsWide <= 0 || pixelsHigh <= 0 || pixelsWide > Image::kMaxDimension ||
        pixelsHigh > Image::kMaxDimension) {
        log("Texture2D: bad compressed texture of %d x %d (%zu bytes)", pixelsWide, pixelsHigh, bytes);
        return false;
    }
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _format = PixelFormat::ASTC;
    _premultiplied = true;
    // Compressed blocks have no whole number of bytes per pixel, so the length is stored for
    // getByteSize().
    _compressedBytes = bytes;
    if (!g_glAvailable) return true;

    ++g_contentGeneration;
    if (!_name) glGenTextures(1, &_name);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    glCompressedTexImage2D(GL_TEXTURE_2D, 0, GLenum(glFormat), pixelsWide, pixelsHigh, 0, GLsizei(bytes),
                           data);
    applyParameters();
    const GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        log("Texture2D: compressed upload of %d x %d (format 0x%x) failed (GL error 0x%x)", pixelsWide,
            pixelsHigh, glFormat, err);
        return false;
    }
    return true;
}

// data must be in the texture's own format with tightly packed rows. The rectangle has to lie
// fully inside: at width 100, x = 90 allows a width of 10 but not 11.
bool Texture2D::updateWithData(const void* data, int x, int y, int width, int height) {
    // glTexSubImage2D takes plain pixels, which cannot replace part of a compressed texture.
    if (_format == PixelFormat::ASTC) return false;
    if (!data || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > _pixelsWide ||
        y + height > _pixelsHigh) {
        return false;
    }
    // A valid request without a GL texture counts as done, in line with the init methods.
    if (!g_glAvailable || !_name) return true;
    ++g_contentGeneration;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, bytesPerPixel(_format));
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, glFormatOf(_format), glTypeOf(_format), data);
    return true;
}

std::size_t Texture2D::getByteSize() const {
    if (_format == PixelFormat::ASTC) return _compressedBytes;
    // Example: 1024 x 1024 takes 4,194,304 bytes as RGBA8888 and half of that as RGB565.
    return std::size_t(_pixelsWide) * std::size_t(_pixelsHigh) * std::size_t(bytesPerPixel(_format));
}

void Texture2D::applyParameters() {
    if (!g_glAvailable || !_name) return;
    // Bound again because the setters below can call this at any time, when another texture may be
    // bound. It stays bound afterwards.
    glBindTexture(GL_TEXTURE_2D, _name);
    const GLint filter = _antialias ? GL_LINEAR : GL_NEAREST;
    // OpenGL ES 2 and WebGL 1 allow GL_REPEAT just for sides that are powers of two; other sizes
    // would sample as black.
    const GLint wrap = _repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void Texture2D::setAntiAliasTexParameters() {
    // The flag outlives the call: set before the GL texture exists, it takes effect with the first
    // upload.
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
